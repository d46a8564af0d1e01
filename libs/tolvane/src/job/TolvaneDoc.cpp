/*
 * Holds the part geometry, the job and the undo stack, and counts revisions to tell unsaved
 * changes from saved ones. SetJob and Apply finish in Commit, which stores any undo entry, marks
 * operations stale on request, raises the revision and posts the change.
 */
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"

CTolvaneDoc::CTolvaneDoc() : m_geometry(std::make_shared<CPolygonModel2>()), m_job(CJob::Create()) {}

CTolvaneDoc::~CTolvaneDoc() = default;

void CTolvaneDoc::SetGeometry(std::shared_ptr<CGeometry> geometry)
{
    m_geometry = std::move(geometry);
    if (m_geometry) CEventWatcher::PostGeometryChanged();
}

// `job` must not be null. Retract height and stock are carried over from the old job, so they are
// read before m_job is replaced.
void CTolvaneDoc::SetJob(std::shared_ptr<CJob> job)
{
    job->SetRetractHeight(m_job->GetRetractHeight());
    if (const auto stock = m_job->GetStock()) job->SetStock(stock);
    // Keeps the old job alive until the notifications below have been posted.
    const std::shared_ptr<CJob> previous = m_job;
    m_job = std::move(job);

    if (const std::shared_ptr<const CStock> stock = m_job->GetStock()) {
        const Point size = stock->GetBounds().GetSize();
        // A stock flat in any direction, such as 10 x 10 x 0, is replaced by the part's bounding
        // box.
        if ((size.x == 0.0 || size.y == 0.0 || size.z == 0.0) && m_geometry)
            m_job->SetStock(stock->CreateFromBox(m_geometry->GetBounds(true)));
        CEventWatcher::PostStockChanged(m_job->GetStock());
    }
    // The job's operations were calculated for another stock, or for
    // another job altogether.
    Commit(Stale::AllOperations);
}

void CTolvaneDoc::Commit(Stale stale, std::shared_ptr<undo::tlUndo> entry)
{
    if (entry) AddUndo(std::move(entry));
    if (stale == Stale::AllOperations && m_job) m_job->InvalidateAll();
    // With an entry the revision rises by two, as AddUndo raises it as well; it is only compared
    // for equality.
    ++m_revision;
    CEventWatcher::PostDocumentChanged(this);
}

std::shared_ptr<undo::tlUndo> CTolvaneDoc::Apply(const std::function<std::shared_ptr<undo::tlUndo>()>& change,
                                                 Stale stale)
{
    std::shared_ptr<undo::tlUndo> entry = change();
    Commit(stale, entry);
    return entry;
}

bool CTolvaneDoc::AddUndo(std::shared_ptr<undo::tlUndo> entry)
{
    if (!entry) return false;
    m_undo.push_back(std::move(entry));
    while (m_undo.size() > kMaxUndo) m_undo.pop_front();
    ++m_revision;
    CEventWatcher::PostUndoChanged(this);
    return true;
}

bool CTolvaneDoc::Undo()
{
    if (m_undo.empty()) return false;
    const std::shared_ptr<undo::tlUndo> entry = m_undo.back();
    // Removed before it runs, so a failed record is not offered again. The revision still rises,
    // so undoing back to the saved state counts as modified.
    m_undo.pop_back();
    const bool undone = entry->Undo();
    if (m_job) m_job->InvalidateAll();
    ++m_revision;
    CEventWatcher::PostUndoChanged(this);
    CEventWatcher::PostDocumentChanged(this);
    return undone;
}

void CTolvaneDoc::ClearUndo()
{
    m_undo.clear();
    CEventWatcher::PostUndoChanged(this);
}

bool CTolvaneDoc::IsModified() const
{
    return m_revision != m_savedRevision || (m_job && m_job->IsModified());
}

void CTolvaneDoc::MarkSaved(std::uint64_t revision)
{
    m_savedRevision = revision;
    // If revision 7 was saved and the document is now at 8, the job keeps its modified flag.
    if (revision == m_revision && m_job) m_job->ClearModified();
}
