// The main window's own edits of the document (Undo from the menu or its
// key, the side panel's check marks and drags, a dropped part) while a
// command waits beside the usable window: in the hole list of drilling and
// capping, and in the interaction of arranging, machining regions, supports
// and outline picking. Each is offered disabled and refused, so nothing the
// command read before changes under it, and each is back once it ended.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/CCMDCapHoles.h"
#include "commands/CCMDDrill.h"
#include "commands/InteractiveCommand.h"
#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgHoles.h"
#include "gui/LeftPane.h"

#include "commands/hole_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using mainframe::PumpUntil;
using tl::test::DialogAnswerer;

// The document a case starts from: the plates with two round holes, a
// stock around them, two operations in the side panel's list and one undo
// step that counts its runs.
struct Held
{
    std::shared_ptr<CGeometry> geometry;
    std::vector<std::shared_ptr<CMachineOp>> ops;
    int undone = 0;
};

void Prepare(Held& held)
{
    CMainFrame* frame = CMainFrame::Get();
    CTolvaneDoc* doc = GetController()->GetDoc();
    doc->SetGeometry(hole_fixtures::HolePlates());
    document_actions::FitStockToGeometry(doc->shared_from_this());
    doc->GetJob()->ClearMachineOps();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(doc->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    held.geometry = doc->GetGeometry();
    held.ops = doc->GetJob()->GetSetup(0)->GetMachineOps();
    held.undone = 0;
    doc->ClearUndo();
    doc->Commit(CTolvaneDoc::Stale::Nothing, tlUndoFunction::Create(L"edit", [&held] {
                    ++held.undone;
                    return true;
                }));
    // A clean document opens a dropped part without asking first.
    doc->ClearModified();
    doc->GetJob()->ClearModified();
    frame->UpdateToolpathList();
    frame->UpdateUndoMenu();
}

bool UndoOffered()
{
    const wxMenuItem* item = CMainFrame::Get()->GetMenuBar()->FindItem(wxID_UNDO);
    return item && item->IsEnabled();
}

bool ToolpathListOffered()
{
    return CMainFrame::Get()->GetSidePanel()->GetToolpathList()->IsEnabled();
}

// What the window offered and what reached the document while the command
// waited.
struct During
{
    bool reached = false;
    bool undoOffered = true;
    bool listOffered = true;
    bool dropTaken = true;
};

// Tries every edit of the window's own, as a user would reach it.
void TryEdits(During& during)
{
    during.reached = true;
    during.undoOffered = UndoOffered();
    during.listOffered = ToolpathListOffered();
    mainframe::TryUndoTickAndDrag();
    // A part dropped on the window.
    const std::filesystem::path dropped = mainframe::Home() / "held" / "dropped.stl";
    std::filesystem::create_directories(dropped.parent_path());
    std::ofstream(dropped, std::ios::binary)
        << "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
           "vertex 10 0 0\nvertex 0 10 0\nendloop\nendfacet\nendsolid t\n";
    file_drop drop;
    wxArrayString names;
    names.Add(wxString(dropped.wstring()));
    during.dropTaken = drop.OnDropFiles(0, 0, names);
}

void ExpectNothingLanded(const Held& held, const During& during)
{
    CTolvaneDoc* doc = GetController()->GetDoc();
    ASSERT_TRUE(during.reached) << "the edits were tried while the command waited";
    EXPECT_FALSE(during.undoOffered) << "Undo is disabled";
    EXPECT_FALSE(during.listOffered) << "the side panel's toolpath list is disabled";
    EXPECT_FALSE(during.dropTaken) << "a dropped part waits";
    EXPECT_EQ(held.undone, 0) << "undo waits";
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(doc->GetGeometry(), held.geometry);
    ASSERT_TRUE(doc->GetJob()->GetSetup(0)->GetMachineOps() == held.ops) << "the order is kept";
    EXPECT_TRUE(held.ops[0]->IsEnabled()) << "the check mark did not reach the operation";
}

// Once the command ended the same edits are offered and take effect.
void ExpectEditsBack(Held& held)
{
    CMainFrame* frame = CMainFrame::Get();
    CTolvaneDoc* doc = GetController()->GetDoc();
    EXPECT_TRUE(UndoOffered());
    EXPECT_TRUE(ToolpathListOffered());
    frame->GetSidePanel()->MoveToolpath(1, 0);
    EXPECT_TRUE(doc->GetJob()->GetSetup(0)->GetMachineOps()[0] == held.ops[1]) << "the drag moved it";
    wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
    frame->GetEventHandler()->ProcessEvent(undo);
    EXPECT_EQ(held.undone, 1);
    doc->ClearUndo();
    doc->GetJob()->ClearMachineOps();
    doc->ClearModified();
}

// The interactive command whose prompt shows now, or null.
CInteractiveCommand* Interacting()
{
    for (unsigned i = 0; i < GetCommandCount(); ++i) {
        auto* command = dynamic_cast<CInteractiveCommand*>(GetCommandAt(i));
        if (command && command->IsInteracting() && command->GetPromptWindow() &&
            command->GetPromptWindow()->IsShown())
            return command;
    }
    return nullptr;
}

} // namespace

// Drilling and capping list the holes they found beside the view; what they
// add or cap is where the holes were when they were found.
TEST(EditsWhileACommandRuns, TheHoleListHoldsTheDocument)
{
    ASSERT_TRUE(PumpUntil(mainframe::PartLoaded));
    struct Case
    {
        const char* command;
        std::function<const HoleFlow&()> flow;
    };
    const Case cases[] = {
        {"drill", []() -> const HoleFlow& { return CCMDDrill::Instance()->GetHoleFlow(); }},
        {"capholes", []() -> const HoleFlow& { return CCMDCapHoles::Instance()->GetHoleFlow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Held held;
        Prepare(held);
        ASSERT_TRUE(UndoOffered());
        ASSERT_TRUE(ToolpathListOffered());
        During during;
        // The list comes up only after the holes were found behind the busy
        // window, whose own loop runs first: a timer asks until it is there.
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            dlgHoles* dialog = c.flow().GetDialog();
            if (during.reached || !dialog || !dialog->IsShown()) return;
            poll.Stop();
            TryEdits(during);
            // Ends the list as a cancel.
            FindCommand(c.command)->Stop();
        });
        poll.Start(20);
        {
            DialogAnswerer answerer;
            GetController()->RunCommand(c.command);
            EXPECT_TRUE(answerer.seen().empty()) << "nothing was asked";
        }
        poll.Stop();
        ExpectNothingLanded(held, during);
        ExpectEditsBack(held);
    }
}

// Arranging, machining regions, supports and outline picking take the view's
// input beside their prompt; the part, the job and the undo list stay as
// they showed them until they end.
TEST(EditsWhileACommandRuns, AnInteractionHoldsTheDocument)
{
    ASSERT_TRUE(PumpUntil(mainframe::PartLoaded));
    struct Case
    {
        const char* command;
        // Answers the dialogs shown before the interaction.
        std::function<void(DialogAnswerer&)> before;
    };
    const Case cases[] = {
        {"arrange", [](DialogAnswerer&) {}},
        // A rectangle from its centre and a corner.
        {"DefineBoundary", [](DialogAnswerer& answerer) { answerer.Answer(1); }},
        {"MoveSupports", [](DialogAnswerer& answerer) { answerer.Answer(wxID_OK); }},
        {"toolpath_contour",
         [](DialogAnswerer& answerer) {
             answerer.Within([](wxDialog& dialog) { tl::test::Click(dialog, XRCID("idSelectPolylines")); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Held held;
        Prepare(held);
        ASSERT_TRUE(UndoOffered());
        During during;
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            CInteractiveCommand* command = Interacting();
            if (during.reached || !command) return;
            poll.Stop();
            TryEdits(during);
            command->Stop();
        });
        poll.Start(20);
        {
            DialogAnswerer answerer;
            c.before(answerer);
            GetController()->RunCommand(c.command);
            EXPECT_EQ(answerer.unexpected(), 0);
        }
        poll.Stop();
        ExpectNothingLanded(held, during);
        ExpectEditsBack(held);
    }
}
