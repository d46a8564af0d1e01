#pragma once
// Checks a dialog class's registration with the toolkit: that it can (or
// cannot) be created by its class name, and that its static event table
// lists exactly the given (event type, control id) pairs in order. Each
// dialog's tests call these with the table of that dialog, so a handler
// wired to the wrong id or a lost registration shows up as a failure.
// Needs a running toolkit application (the GUI test program).

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/event.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tl::test {

struct EventEntry
{
    wxEventType type;
    int id;
};

// The class named `name` is registered, derives from wxDialog and creates an
// object of its own class through its default constructor. The object is
// deleted without ever creating its window, except for classes whose default
// constructor creates one (then it is destroyed properly).
inline void ExpectCreatableByName(const char* name)
{
    SCOPED_TRACE(name);
    const wxClassInfo* info = wxClassInfo::FindClass(name);
    ASSERT_NE(info, nullptr) << "not registered";
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
    wxObject* object = info->CreateObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(wxString(object->GetClassInfo()->GetClassName()), wxString(name));
    auto* dialog = dynamic_cast<wxDialog*>(object);
    ASSERT_NE(dialog, nullptr);
    if (dialog->GetHandle())
        dialog->Destroy();
    else
        delete dialog;
}

// The class is not creatable by name: nothing is registered under `name`.
inline void ExpectNotRegistered(const char* name)
{
    EXPECT_EQ(wxClassInfo::FindClass(name), nullptr) << name;
}

// The entries of the static event table of `dialog`'s own class (not its
// bases), in order, without the terminator.
inline std::vector<EventEntry> OwnEventEntries(const wxEvtHandler& handler)
{
    // The table accessor is protected in the toolkit; a derived probe reads it.
    struct Probe : wxEvtHandler
    {
        static const wxEventTable* TableOf(const wxEvtHandler& h) { return (h.*(&Probe::GetEventTable))(); }
    };
    std::vector<EventEntry> entries;
    const wxEventTable* table = Probe::TableOf(handler);
    if (!table) return entries;
    for (const wxEventTableEntry* e = table->entries; e && e->m_eventType != wxEVT_NULL; ++e)
        entries.push_back({e->m_eventType, e->m_id});
    return entries;
}

// The dialog's own table holds exactly `expected`, in order; every entry's
// last id is wxID_ANY, so each matches its first id alone.
inline void ExpectEventTable(const wxEvtHandler& handler, const std::vector<EventEntry>& expected)
{
    const std::vector<EventEntry> actual = OwnEventEntries(handler);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].id, expected[i].id);
    }
}

} // namespace tl::test
