#include "camlib/OpRegistry.h"

#include <memory>

// Headers of the operation kinds, one per kind.
#include "camlib/tlOp2D.h"
#include "camlib/tlOpContour.h"
#include "camlib/tlOpDrilling.h"
#include "camlib/tlOpFace.h"
#include "camlib/tlOpFinish.h"
#include "camlib/tlOpParallelFinish.h"
#include "camlib/tlOpPencil.h"
#include "camlib/tlOpPocket.h"
#include "camlib/tlOpRough.h"
#include "camlib/tlOpStockEdgePrep.h"
#include "camlib/tlOpWaterline.h"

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
