#include "gui/ShortChoiceDialog.h"

#include "gui/CommonDialog.h"

ShortChoiceDialog::ShortChoiceDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                     const wxArrayString& choices, long style)
{
    // Made in two steps so that the list comes from this class's CreateList,
    // not from the base's while it is being constructed.
    Create(parent, message, caption, choices, nullptr, style);
    CentreOnParent();
    ShowAtOnce(*this);
}

wxListBoxBase* ShortChoiceDialog::CreateList(int n, const wxString* choices, long styleLbox)
{
    return wxSingleChoiceDialog::CreateList(n, choices, (styleLbox & ~wxLB_ALWAYS_SB) | wxLB_NEEDED_SB);
}
