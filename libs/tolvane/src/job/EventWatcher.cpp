#include "tolvane/job/EventWatcher.h"

#include "tl/core/assert.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Constant-initialised, so static watchers in any translation unit can lock it
// before ordinary start-up code runs.
std::mutex g_registryLock;

// Set while this thread holds the registry lock, to turn a re-entrant post
// from a handler into a clear failure instead of a silent deadlock.
thread_local bool t_inRegistry = false;

// Created by the first registration, so it outlives every static watcher
// that registered in it.
std::vector<CEventWatcher*>& WatcherList()
{
    static std::vector<CEventWatcher*> list;
    return list;
}

class RegistryGuard
{
public:
    RegistryGuard()
    {
        TL_ASSERT_MSG(!t_inRegistry, "change broadcast re-entered from a watcher");
        g_registryLock.lock();
        t_inRegistry = true;
    }
    ~RegistryGuard()
    {
        t_inRegistry = false;
        g_registryLock.unlock();
    }
    RegistryGuard(const RegistryGuard&) = delete;
    RegistryGuard& operator=(const RegistryGuard&) = delete;
};

} // namespace

CEventWatcher::CEventWatcher()
{
    RegistryGuard guard;
    auto& list = WatcherList();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    m_enabled = true;
}

CEventWatcher::~CEventWatcher()
{
    RegistryGuard guard;
    auto& list = WatcherList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_enabled = false;
}

void CEventWatcher::PostOpenGeometry()
{
    RegistryGuard guard;
    for (CEventWatcher* w : WatcherList())
        if (w->m_enabled) w->OnOpenGeometry();
}

void CEventWatcher::PostGeometryChanged()
{
    RegistryGuard guard;
    for (CEventWatcher* w : WatcherList())
        if (w->m_enabled) w->OnGeometryChanged();
}

void CEventWatcher::PostStockChanged(std::shared_ptr<const CStock> stock)
{
    RegistryGuard guard;
    for (CEventWatcher* w : WatcherList())
        if (w->m_enabled) w->OnStockChanged(stock);
}

void CEventWatcher::PostUndoChanged(CTolvaneDoc* doc)
{
    RegistryGuard guard;
    for (CEventWatcher* w : WatcherList())
        if (w->m_enabled) w->OnUndoChanged(doc);
}

void CEventWatcher::PostDocumentChanged(CTolvaneDoc* doc)
{
    RegistryGuard guard;
    for (CEventWatcher* w : WatcherList())
        if (w->m_enabled) w->OnDocumentChanged(doc);
}
