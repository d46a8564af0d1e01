#pragma once
// A part with round holes for the hole commands' tests.

#include "model/mesh_fixtures.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <memory>

namespace hole_fixtures {

// Two 40 x 40 x 10 plates: one with a through bore of diameter 10 about the
// origin, one with a blind pocket of diameter 6, 4 deep, about (60, 0).
inline std::shared_ptr<CPolygonModel2> HolePlates()
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, meshfix::BoredBlock(20, 10, 5, 10)));
    model->AddObject(MakeMeshObject(0, meshfix::Shifted(meshfix::BoredBlock(20, 10, 3, 4), Point(60, 0, 0))));
    return model;
}

} // namespace hole_fixtures
