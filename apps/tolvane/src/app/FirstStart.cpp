#include "app/FirstStart.h"

#include "app/SampleModel.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "controller/Version.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"
#include "tolvane/job/TolvaneDoc.h"

#include <wx/msgdlg.h>

void RunFirstStart(ControllerShell& window, CTolvane& controller, const std::string& fileToOpen,
                   const ToolFileSetAside& toolFile)
{
    Preferences* prefs = CTolvane::GetPreferences();
    prefs->SetDefaultInt("ShowChanges", 0);
    int32_t shown = 0;
    prefs->GetInt("ShowChanges", shown);
    if (shown != GetBuildNumber()) prefs->SetInt("ShowChanges", GetBuildNumber());

    window.RefreshView();

    prefs->SetDefaultInt("UpdateCounter", 20);
    int32_t counter = 20;
    prefs->GetInt("UpdateCounter", counter);
    counter -= 1;
    if (counter < 1) {
        counter = 10;
        wxMessageDialog ask(window.GetWindow(),
                            wxString(tlGUI::Translate("Would you like to check for program updates?")),
                            wxEmptyString, wxYES_NO | wxRESIZE_BORDER);
        if (ask.ShowModal() == wxID_YES) controller.RunCommand("CheckForUpdates");
    }
    prefs->SetInt("UpdateCounter", counter);

    const ToolLibrary* tools = controller.GetDoc()->GetToolLibrary();
    const bool addDefaults = tools->GetCount() == 0;

    if (fileToOpen.empty()) {
        json_value args;
        args["data"].set_string(base64Decode(GetSampleModelBase64()));
        args["units"].set_string("mm");
        args["no_orient"].set_bool(true);
        window.PostCommand("open_stl_file", args);
        window.PostCommand("FitToWindow", json_value());
    }
    // The program's own questions and news come before a named file's: that
    // file's questions show its sizes in the units chosen here, and then
    // stay with the opened part, its orientation last.
    window.PostCommand("SetDefaultUnits", json_value());
    if (!toolFile.file.empty() || !tools->GetLoadProblems().empty()) {
        // Why the tool list is what it is, before the box that adds to it.
        json_value report;
        if (!toolFile.file.empty()) {
            report["unreadable_file"].set_wstring(toolFile.file);
            report["kept_as"].set_wstring(toolFile.keptAs);
        }
        if (addDefaults) report["default_tools"].set_bool(true);
        window.PostCommand("tool_file_report", report);
    }
    if (addDefaults) window.PostCommand("add_default_tools", json_value());
    if (fileToOpen.empty()) {
        window.PostCommand("no_file_loaded", json_value());
    } else {
        // A named file opens as File > Open would open it: by its extension,
        // with the opener's own questions, and refused as it would refuse it.
        json_value args;
        args["filename"].set_string(fileToOpen);
        window.PostCommand("Open", args);
        window.PostCommand("FitToWindow", json_value());
    }
}
