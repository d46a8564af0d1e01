// The support command through the controller, without the main window: its
// refusals, the lengths it keeps in the preferences, the question about the
// existing struts and the dimensions dialog answered or cancelled. Placing
// struts with the mouse in the real view is tested with the main window.
#include "commands/CCMDMoveSupports.h"
#include "dialogs/CdlgAddSupports.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/supports_fixtures.h"
#include "gui/DialogAnswerer.h"
#include "relief/relief_fixtures.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using command_fixtures::BoxFaces;
using command_fixtures::BoxModel;
using supports_fixtures::WhenPlacing;
using tl::test::DialogAnswerer;

class SupportsCommandTest : public tl::test::ControllerTest
{
protected:
    // The command is the program's one and keeps the last sizes for when
    // the preferences lack them: a run that reads them from the preferences
    // and is cancelled at the dialog gives it back the sizes it starts with
    // (none, in inches), as the next test's fresh program would have.
    void TearDown() override
    {
        Preferences* prefs = CTolvane::GetPreferences();
        prefs->clear();
        SetDisplayMM(*prefs, false);
        for (const char* key : {"SupportWidth", "SupportHeight", "SupportZ"})
            prefs->SetDimension(key, Dimension::FromInch(0));
        LoadBox();
        {
            DialogAnswerer answerer;
            answerer.Answer(wxID_CANCEL);
            Controller().RunCommand("MoveSupports");
        }
        ControllerTest::TearDown();
    }

    CTolvaneDoc* Doc() { return Controller().GetDoc(); }

    // A 40 x 20 x 10 box in a stock 20 mm wider on every side.
    std::shared_ptr<CPolygonModel2> LoadBox()
    {
        auto model = BoxModel(40, 20, 10);
        Doc()->SetGeometry(model);
        Doc()->GetJob()->SetStock(CRectStock::Make(Point(-20, -20, -2), Point(60, 40, 12)));
        return model;
    }

    // Adds a strut from beside the part's left face to it.
    void AddStrut(CPolygonModel2& model, double y)
    {
        PolygonSupport strut;
        strut.SetFixed(Point(-3, y, 5), Point(0, y, 5));
        strut.SetSize(2, 2);
        ASSERT_TRUE(model.AddSupport(strut, Doc()->GetJob()->GetStock()->GetBounds()));
    }

    std::shared_ptr<tlOpRough> CalculatedOp()
    {
        auto op = std::make_shared<tlOpRough>();
        EXPECT_TRUE(Doc()->GetJob()->AddMachineOp(op));
        op->ClearDirty();
        return op;
    }

    std::string Stored(const char* key)
    {
        std::string text;
        EXPECT_TRUE(CTolvane::GetPreferences()->GetUtf8String(key, text)) << key;
        return text;
    }
};

TEST_F(SupportsCommandTest, RefusesWithoutAMeshPartOrAnOutline)
{
    // Only a support solid: nothing of the part to outline.
    auto onlySupport = std::make_shared<CPolygonModel2>();
    onlySupport->AddObject(MakeMeshObject(4, BoxFaces(10, 10, 2)));
    struct Case
    {
        const char* name;
        std::shared_ptr<CGeometry> geometry;
        const char* error;
    };
    const Case cases[] = {
        {"nothing loaded", nullptr, "No file loaded."},
        {"an empty mesh model", std::make_shared<CPolygonModel2>(), "No file loaded."},
        {"a relief", relief_test::Relief(relief_test::Picture(8, 8, [](int c, int) { return c * 30; })),
         "Supports can only be added to a polygon job"},
        {"no outline", onlySupport, "No outlines found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTolvane::GetPreferences()->clear();
        Doc()->SetGeometry(c.geometry);
        if (c.geometry) document_actions::FitStockToGeometry(Doc()->shared_from_this());
        DialogAnswerer answerer;
        ExpectRefused("MoveSupports", c.error);
        EXPECT_TRUE(answerer.seen().empty()) << "no dialog before the refusal";
        // The sizes are kept from the first run on, refused or not.
        EXPECT_EQ(Stored("SupportWidth"), "0.0000 in");
        EXPECT_EQ(Stored("SupportHeight"), "0.0000 in");
        EXPECT_EQ(Stored("SupportZ"), "0.0000 in");
    }
    ExpectRefused("MoveSupports", "No outlines found");
    EXPECT_EQ(onlySupport->GetObjectCount(), 1) << "the model is only read";
}

TEST_F(SupportsCommandTest, AsksAboutExistingStrutsBeforeTheDimensions)
{
    struct Case
    {
        const char* name;
        int answer;
        int struts;
        bool dirty;
    };
    const Case cases[] = {
        {"Yes deletes them, also when the dimensions are cancelled", wxID_YES, 0, true},
        {"No keeps them", wxID_NO, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = LoadBox();
        AddStrut(*model, 5);
        AddStrut(*model, 15);
        const auto op = CalculatedOp();
        Doc()->ClearModified();
        const std::size_t undo = Doc()->GetUndoList().size();
        DialogAnswerer answerer;
        answerer.Answer(c.answer);
        answerer.Answer(wxID_CANCEL);
        shell.errors.clear();
        tl::test::LongWorkSeen work;
        EXPECT_FALSE(Controller().RunCommand("MoveSupports"));
        EXPECT_TRUE(shell.errors.empty()) << "a cancel shows nothing";
        EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Calculating outlines..."})
            << "the outlines are found on a worker behind the busy window";
        EXPECT_EQ(work.notWorking, 0);
        ASSERT_EQ(answerer.seen().size(), 2u);
        EXPECT_EQ(answerer.seen()[0].message, L"Do you want to delete existing supports?");
        EXPECT_EQ(answerer.seen()[0].title, L"");
        EXPECT_EQ(answerer.seen()[1].title, L"Support Dimensions");
        EXPECT_EQ(model->GetSupportCount(), c.struts);
        EXPECT_EQ(op->IsDirty(), c.dirty);
        EXPECT_EQ(Doc()->IsModified(), c.dirty) << "the job file stores the struts";
        EXPECT_EQ(Doc()->GetUndoList().size(), undo) << "struts keep no undo entry";
        EXPECT_EQ(CCMDMoveSupports::Instance()->GetPrompt(), nullptr);
    }
}

TEST_F(SupportsCommandTest, DimensionsAreShownInTheDisplayUnitAndKeptAsReturned)
{
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    CTolvane::GetPreferences()->SetDimension("SupportWidth", Dimension::FromInch(0.125));
    CTolvane::GetPreferences()->SetDimension("SupportHeight", Dimension::FromInch(0.25));
    CTolvane::GetPreferences()->SetDimension("SupportZ", Dimension::FromInch(0.2));
    auto model = LoadBox();
    AddStrut(*model, 5);
    AddStrut(*model, 15);
    const auto op = CalculatedOp();

    DialogAnswerer answerer;
    answerer.Answer(wxID_NO);
    wxString shown[3];
    answerer.Press(wxID_OK, [&shown](wxDialog& d) {
        for (int i = 0; i < 3; ++i)
            shown[i] = dynamic_cast<wxTextCtrl*>(d.FindWindow(i < 2 ? 10019 + i : 10133))->GetValue();
        dynamic_cast<wxTextCtrl*>(d.FindWindow(10019))->SetValue("0.2 in");
        dynamic_cast<wxTextCtrl*>(d.FindWindow(10020))->SetValue("5");
    });
    // Without a view no pick can find a point: a left press adds nothing
    // and is used up; right presses take the newest struts away first.
    std::vector<bool> used;
    std::vector<Point> remaining;
    WhenPlacing placing([&](CCMDMoveSupports& command) {
        used.push_back(command.OnMouse(UIMouseInfo{100, 100, true, false, true, false}));
        EXPECT_EQ(model->GetSupportCount(), 2);
        used.push_back(command.OnMouse(UIMouseInfo{100, 100, false, true, false, true}));
        remaining.push_back(model->GetSupport(0).GetStart());
        used.push_back(command.OnMouse(UIMouseInfo{100, 100, false, true, false, true}));
        used.push_back(command.OnMouse(UIMouseInfo{100, 100, false, true, false, true}));
        used.push_back(command.OnMouse(UIMouseInfo{120, 90, false, false, false, false}));
        EXPECT_EQ(command.GetPreview(), nullptr) << "no line to a made-up point";
    });
    ASSERT_TRUE(Controller().RunCommand("MoveSupports"));
    ASSERT_TRUE(placing.ran());
    EXPECT_EQ(shown[0], "6.350 mm");
    EXPECT_EQ(shown[1], "3.175 mm");
    EXPECT_EQ(shown[2], "5.080 mm");
    // Height as typed, width in the shown unit, the position half-way up.
    EXPECT_EQ(Stored("SupportHeight"), "0.2000 in");
    EXPECT_EQ(Stored("SupportWidth"), "5.0000 mm");
    EXPECT_EQ(Stored("SupportZ"), "5.0000 mm");

    EXPECT_EQ(used, (std::vector<bool>{true, true, true, false, false}))
        << "a right press with no strut left is passed on to the view";
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_NEAR(remaining[0].y, 5, 1e-9) << "the newest strut went first";
    EXPECT_EQ(model->GetSupportCount(), 0);
    EXPECT_TRUE(op->IsDirty());
    EXPECT_EQ(CCMDMoveSupports::Instance()->GetPrompt(), nullptr);
    EXPECT_EQ(CCMDMoveSupports::Instance()->GetPreview(), nullptr);
    EXPECT_TRUE(CCMDMoveSupports::Instance()->OnMouse(UIMouseInfo{100, 100, true, false, true, false}))
        << "after the command, mouse events are swallowed and do nothing";
    EXPECT_EQ(model->GetSupportCount(), 0);
}

} // namespace
