#include "camlib/ops/OpRegistry.h"

#include <memory>

// Headers of the operation kinds, one per kind.
#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/ops/tlOpWaterline.h"

// One CMachineOp::RegisterType call per operation kind, with its JSON type
// name and a lambda that makes a new operation of the kind.
void RegisterBuiltinMachineOps()
{
    CMachineOp::RegisterType("twod", [] { return tlOp2D::Create(); });
    CMachineOp::RegisterType("drilling",
                             [] { return std::shared_ptr<CMachineOp>(std::make_shared<tlOpDrilling>()); });
    CMachineOp::RegisterType("face", [] { return tlOpFace::Create(); });
    CMachineOp::RegisterType("compositefinish", [] { return tlOpFinish::Create(); });
    CMachineOp::RegisterType("parallelfinish", [] { return tlOpParallelFinish::Create(); });
    CMachineOp::RegisterType("pencil", [] { return tlOpPencil::Create(); });
    CMachineOp::RegisterType("stockEdgePrep", [] { return tlOpStockEdgePrep::Create(); });
    CMachineOp::RegisterType("parallelrough", [] { return tlOpRough::Create(); });
    CMachineOp::RegisterType("contour", [] { return tlOpContour::Create(); });
    CMachineOp::RegisterType("pocket", [] { return tlOpPocket::Create(); });
    CMachineOp::RegisterType("waterline",
                             [] { return std::shared_ptr<CMachineOp>(std::make_shared<tlOpWaterline>()); });
    // End of the list.
}
