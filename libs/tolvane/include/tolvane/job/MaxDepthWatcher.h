#pragma once
/// The rule that the maximum depth follows the stock: on every stock change
/// the job of the bound document gets the new stock's height (the Z size of
/// its box) as its maximum depth. The maximum-depth command of the
/// application owns one for the whole run; tests bind one to a document.
///
/// Thread rules: the handler runs in the posting thread under the watcher
/// registry's lock and posts nothing.

#include "tolvane/job/EventWatcher.h"

#include <memory>

class CTolvaneDoc;

class MaxDepthWatcher : public CEventWatcher
{
public:
    /// Registered at once; the document is held weakly.
    explicit MaxDepthWatcher(std::weak_ptr<CTolvaneDoc> doc = {});

    /// Binds another document (an empty pointer unbinds). Not while a
    /// broadcast runs on another thread.
    void Bind(std::weak_ptr<CTolvaneDoc> doc) { m_doc = std::move(doc); }

    void OnStockChanged(std::shared_ptr<const CStock> stock) override;

private:
    std::weak_ptr<CTolvaneDoc> m_doc;
};
