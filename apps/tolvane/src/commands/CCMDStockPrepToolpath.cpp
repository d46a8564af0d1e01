// "StockPrepToolpath": creates or edits a stock-edge preparation operation,
// which machines around the edges of the stock. No menu runs it for a new
// operation; the toolpath list runs it to edit one.
#include "commands/OperationCommand.h"
#include "dialogs/CdlgStockPrepToolpath.h"

#include "camlib/ops/tlOpStockEdgePrep.h"

namespace {

struct StockPrepKind
{
    using Op = tlOpStockEdgePrep;
    using Dialog = CdlgStockPrepToolpath;
    static constexpr const char* kName = "StockPrepToolpath";
    // An id of no such operation ends the run silently.
    static constexpr OperationMessages kMessages{"No file loaded", nullptr};
    static constexpr const char* kCaption = "Stock Prep Toolpath";
};

class CCMDStockPrepToolpath : public RecordOperationCommand<StockPrepKind>
{};

const CCMDStockPrepToolpath g_stockPrepToolpath;

} // namespace
