/*
 * Offers the preset materials in a list and applies the chosen one to the document first, then to
 * the stored preference. The row number links the labels to the presets, so both must stay in the
 * same order. Cancelling changes neither and still counts as success.
 */
#include "commands/CCMDSelectMaterial.h"

#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "gui/ShortChoiceDialog.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/TolvaneDoc.h"

int MaterialListIndex(const std::vector<Material>& presets, const Material& current)
{
    int index = 0;
    // The search runs on after a match, so with descriptions A, B, B and a current B the result is
    // 2, not 1.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].desc == current.desc) index = static_cast<int>(i);
    return index;
}

namespace {

class CCMDSelectMaterial : public CCAMCommand
{
public:
    CCMDSelectMaterial() : CCAMCommand(kAvailableAlways, "selectmaterial", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const Material current = doc->GetMaterial();
        const std::vector<Material> presets = MachineStore::GetMaterials();
        wxArrayString labels;
        for (const Material& material : presets) labels.Add(wxString::FromUTF8(material.desc));
        ShortChoiceDialog dialog(GetDialogParent(), wxEmptyString,
                                 wxString(tlGUI::Translate("Select Material")), labels);
        dialog.SetSelection(MaterialListIndex(presets, current));
        // A cancelled dialog becomes -1, which the range test below rejects together with a
        // missing selection.
        const int chosen = dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
        if (chosen >= 0 && chosen < static_cast<int>(presets.size())) {
            doc->SetMaterial(presets[chosen]);
            doc->Commit(CTolvaneDoc::Stale::Nothing);
            controller->GetMachineStore().SetMaterialPreference(presets[chosen]);
        }
        return Result::Ok();
    }
};

const CCMDSelectMaterial g_selectMaterial;

} // namespace
