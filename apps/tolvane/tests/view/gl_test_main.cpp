// The toolkit application of the GL test program, set up before the first
// case and taken down after the last; all cases run in this one process, in
// any order, and what a case leaves behind is put back after it. The program
// runs on an X server of its own (scripts/with-xvfb.sh).
#include "platform/ImageHandlers.h"
#include "view/ViewServices.h"

#include "gui/CaseRestorer.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <memory>

namespace {

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// The program's one application object, set up before the first test and
// taken down after the last.
class WxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        wxApp::SetInstance(new TestApp());
        int argc = 1;
        static char name[] = "tolvane_view_gl_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        InitImageHandlers();
        // An active loop, so that pumping dispatches the toolkit's events
        // (exposures, sizes, timers) as a running program would.
        m_loop = std::make_unique<wxGUIEventLoop>();
        wxEventLoopBase::SetActive(m_loop.get());
    }
    void TearDown() override
    {
        view::SetServices({});
        wxEventLoopBase::SetActive(nullptr);
        m_loop.reset();
        wxEntryCleanup();
    }

private:
    std::unique_ptr<wxGUIEventLoop> m_loop;
};

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new WxEnvironment());
// The cases share the process: what one leaves behind is put back after it.
const bool g_restorer = (tl::test::CaseRestorer::Register(), true);

} // namespace
