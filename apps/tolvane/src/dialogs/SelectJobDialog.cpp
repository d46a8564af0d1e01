/*
 * Offers the job types as buttons and remembers which one closed the dialog. A single table links
 * each button to its picture and its JobTypeChoice, and one loop sets up all of them. The caller
 * reads GetChoice after the modal run.
 */
#include "dialogs/SelectJobDialog.h"

#include "gui/UIScale.h"

#include "tl/core/Exception.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

SelectJobDialog::SelectJobDialog(wxWindow* parent)
{
    // A throw leaves the window to the base class's destructor.
    InitWidgetsFromXRC(parent);
}

void SelectJobDialog::InitWidgetsFromXRC(wxWindow* parent)
{
    if (!wxXmlResource::Get()->LoadDialog(this, parent, "SELECT_JOB"))
        throw tl::Exception("The job type layout SELECT_JOB is missing.");
    struct Choice
    {
        const char* button;
        const char* image;
        const char* picture;
        JobTypeChoice choice;
    };
    const Choice choices[] = {
        {"ID_3AXIS", "ID_3_IMAGE", "job-3.png", JobTypeChoice::ThreeAxis},
        {"ID_FLIP", "ID_FLIP_IMAGE", "job-flip.png", JobTypeChoice::Flip},
        {"ID_QUICK_FLIP", "ID_QUICK_FLIP_IMAGE", "job-quick-flip.png", JobTypeChoice::QuickFlip},
    };
    for (const Choice& choice : choices) {
        // A missing picture is tolerated, but a missing button throws below, since its job type
        // could not be chosen.
        if (auto* image = dynamic_cast<wxStaticBitmap*>(FindWindow(choice.image))) {
            image->SetScaleMode(wxStaticBitmap::Scale_AspectFill);
            tlGUI::SetResourceBitmap(choice.picture, image, 3.0);
        }
        auto* button = dynamic_cast<wxButton*>(FindWindow(choice.button));
        if (!button)
            throw tl::Exception(std::string("The job type layout has no button ") + choice.button + ".");
        Bind(
            wxEVT_BUTTON,
            [this, chosen = choice.choice](wxCommandEvent&) {
                // The choice is captured by value because the table is gone once this function
                // returns. It is stored before EndModal so that the caller finds it.
                m_choice = chosen;
                EndModal(wxID_OK);
            },
            button->GetId());
    }
    // Comes after the loop, because the pictures affect the size the dialog needs.
    Fit();
}
