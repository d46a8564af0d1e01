#pragma once
/// Change notification of the document: a watcher hears that a model was
/// opened, the geometry changed, the stock changed, the undo list changed or
/// a change went through the document's change path.
///
/// A watcher registers in its base constructor and leaves in its base
/// destructor. The four broadcasts call every registered, enabled watcher at
/// once, in the posting thread, in the order the watchers registered. One
/// process-wide, non-recursive mutex guards the registry and is held for the
/// whole of every broadcast, so broadcasts from different threads are
/// serialised and a watcher constructed or destroyed on another thread waits
/// until a running broadcast has returned.
///
/// A handler must not post a broadcast, nor construct or destroy a watcher,
/// directly or through anything it calls: that would take the registry lock
/// again in the same thread (checked by an assertion).

#include <memory>

class CStock;
class CTolvaneDoc;

class CEventWatcher
{
public:
    /// Registers this watcher at the end of the process-wide list and enables it.
    CEventWatcher();
    /// Leaves the list (the order of the others is kept) and disables this
    /// watcher; waits for a running broadcast to return first.
    virtual ~CEventWatcher();

    /// Registration belongs to one object: a watcher is not copied.
    CEventWatcher(const CEventWatcher&) = delete;
    CEventWatcher& operator=(const CEventWatcher&) = delete;

    /// A new model, relief or job was installed in the document. Runs in the
    /// posting thread under the registry lock. The default does nothing.
    virtual void OnOpenGeometry() {}
    /// The document's geometry changed (replaced, moved, rotated, scaled).
    /// Runs in the posting thread.
    virtual void OnGeometryChanged() {}
    /// The stock changed; `stock` is never empty and this watcher may keep its
    /// copy, which keeps the stock alive.
    virtual void OnStockChanged(std::shared_ptr<const CStock> stock) { (void)stock; }
    /// The undo list of `doc` changed. Posted on the user-interface thread.
    virtual void OnUndoChanged(CTolvaneDoc* doc) { (void)doc; }
    /// A change of `doc` went through `CTolvaneDoc::Commit` (its revision
    /// has moved on). Posted on the user-interface thread.
    virtual void OnDocumentChanged(CTolvaneDoc* doc) { (void)doc; }

    /// Calls OnOpenGeometry of every enabled watcher before returning.
    static void PostOpenGeometry();
    /// Calls OnGeometryChanged of every enabled watcher before returning.
    static void PostGeometryChanged();
    /// Calls OnStockChanged of every enabled watcher, each with its own copy of
    /// `stock` (posters pass a non-empty stock).
    static void PostStockChanged(std::shared_ptr<const CStock> stock);
    /// Calls OnUndoChanged of every enabled watcher with `doc`.
    static void PostUndoChanged(CTolvaneDoc* doc);
    /// Calls OnDocumentChanged of every enabled watcher with `doc`.
    static void PostDocumentChanged(CTolvaneDoc* doc);

private:
    bool m_enabled = false;
};
