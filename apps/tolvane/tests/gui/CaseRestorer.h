#pragma once
// A GUI test program runs all its cases in one process, in any order. What
// a case may change of the process and the next case would find is put back
// after each case: top-level windows it left open are destroyed, the process
// controller's queue is emptied, and the preferences store gets back its
// contents and file. The GUI platform needs no restoring: what a test puts
// in front of it is dropped when the test ends (gui/ScopedPlatform.h).
// Environment variables and folders are the fixtures' own
// (app/temp_user_data.h).
//
// Each program's main registers it once (CaseRestorer::Register).

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/toplevel.h>

#include <set>
#include <string>
#include <vector>

namespace tl::test {

class CaseRestorer : public ::testing::EmptyTestEventListener
{
public:
    /// Adds the restorer to the program's listeners (owned by them).
    static void Register() { ::testing::UnitTest::GetInstance()->listeners().Append(new CaseRestorer); }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        const Preferences* prefs = CTolvane::GetPreferences();
        m_preferences = *prefs;
        m_preferencesPath = prefs->GetPath();
        m_windows.clear();
        for (wxWindow* window : wxTopLevelWindows) m_windows.insert(window);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Windows first: a window going away may still write a preference.
        std::vector<wxWindow*> left;
        for (wxWindow* window : wxTopLevelWindows)
            if (!m_windows.count(window) && !wxPendingDelete.Member(window)) left.push_back(window);
        for (wxWindow* window : left) window->Destroy();
        // Idle time is when destroyed windows are really deleted.
        if (wxTheApp) wxTheApp->ProcessIdle();

        if (CTolvane* controller = CTolvane::GetExisting()) controller->ClearQueue();
        Preferences* prefs = CTolvane::GetPreferences();
        if (prefs->GetPath() != m_preferencesPath) prefs->Load(m_preferencesPath);
        static_cast<json_value&>(*prefs) = m_preferences;
    }

private:
    json_value m_preferences;
    std::wstring m_preferencesPath;
    std::set<wxWindow*> m_windows;
};

} // namespace tl::test
