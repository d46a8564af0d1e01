#pragma once
// Records, while a `LongWorkSeen` lives, the text of every busy or progress
// window whose worker thread started, and whether the long-work state (the
// window refusing input) held then. Whatever watch was set before is put
// back however the test ends.

#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"

#include <string>
#include <utility>
#include <vector>

namespace tl::test {

class LongWorkSeen
{
public:
    LongWorkSeen()
        : m_previous(CCAMCommand::WatchLongWork([this](const std::wstring& text) {
              texts.push_back(text);
              if (!CTolvane::IsWorking()) ++notWorking;
          }))
    {}
    ~LongWorkSeen() { CCAMCommand::WatchLongWork(std::move(m_previous)); }
    LongWorkSeen(const LongWorkSeen&) = delete;
    LongWorkSeen& operator=(const LongWorkSeen&) = delete;

    /// True when some worker started behind a window showing `text`.
    bool Saw(const std::wstring& text) const
    {
        for (const std::wstring& t : texts)
            if (t == text) return true;
        return false;
    }

    std::vector<std::wstring> texts;
    /// Workers that started while the long-work state did not hold.
    int notWorking = 0;

private:
    CCAMCommand::LongWorkWatch m_previous;
};

} // namespace tl::test
