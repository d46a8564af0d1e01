/*
 * Sets the job's maximum depth to the stock's z size on each reported stock change; the document
 * is held weakly, and changes after its end are ignored.
 */
#include "tolvane/job/MaxDepthWatcher.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

MaxDepthWatcher::MaxDepthWatcher(std::weak_ptr<CTolvaneDoc> doc) : m_doc(std::move(doc)) {}

void MaxDepthWatcher::OnStockChanged(std::shared_ptr<const CStock> stock)
{
    const std::shared_ptr<CTolvaneDoc> doc = m_doc.lock();
    if (!doc || !stock) return;
    if (const std::shared_ptr<CJob> job = doc->GetJob()) job->SetMaxDepth(stock->GetBounds().GetSize().z);
}
