/*
 * Tests that messages are built by filling `{}` places in order, and that a translation is used
 * only when it has as many places as the original text. CompiledCatalogue turns pairs of texts
 * into catalogue bytes, MemoryLoader hands these to wxWidgets for the language "de", and the
 * fixture's Install makes them the process-wide translations. TearDown removes that global object,
 * so one test's catalogue does not reach the next. The plain filling test needs no catalogue and
 * does without the fixture.
 */
#include "platform/TranslatedText.h"

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// A message catalogue built in memory in the compiled (.mo) form, so the
// tests can install translations as a translator's file would bring them.
std::string CompiledCatalogue(std::vector<std::pair<std::string, std::string>> entries)
{
    // The entry with the empty original is the catalogue's header; it names the charset, so the
    // translations are read as UTF-8.
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    const auto n = static_cast<std::uint32_t>(entries.size());
    // The header is seven 32-bit words, 28 bytes, and a table entry is a length and an offset, 8
    // bytes. One message plus the header entry makes n 2, so the second table starts at 44 and the
    // text at 60.
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    std::uint32_t text = translations + 8 * n;
    std::string out, strings;
    auto put = [&out](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    put(0x950412de);
    put(0);
    put(n);
    put(originals);
    put(translations);
    put(0);
    put(0);
    std::vector<std::uint32_t> table;
    // Originals first, then translations: the lengths and offsets land in the order of the two
    // tables, and the offsets grow just as the strings are appended.
    for (int column = 0; column < 2; ++column)
        for (const auto& [original, translation] : entries) {
            const std::string& s = column == 0 ? original : translation;
            table.push_back(static_cast<std::uint32_t>(s.size()));
            table.push_back(text);
            strings += s;
            strings += '\0';
            text += static_cast<std::uint32_t>(s.size() + 1);
        }
    for (std::uint32_t v : table) put(v);
    return out + strings;
}

class MemoryLoader : public wxTranslationsLoader
{
public:
    // The catalogue is created from a non-owned view of the bytes, so the loader keeps them in a
    // member of its own.
    explicit MemoryLoader(std::string data) : m_data(std::move(data)) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_data.data(), m_data.size()),
                                            domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add("de");
        return languages;
    }

private:
    std::string m_data;
};

class Translations : public ::testing::Test
{
protected:
    void Install(std::vector<std::pair<std::string, std::string>> entries)
    {
        // wxWidgets takes ownership of the loader and, in Set, of the translations, deleting the
        // object set before. Install can therefore be called repeatedly within one test.
        auto* translations = new wxTranslations;
        translations->SetLoader(new MemoryLoader(CompiledCatalogue(std::move(entries))));
        translations->SetLanguage("de");
        ASSERT_TRUE(translations->AddCatalog("tolvane"));
        wxTranslations::Set(translations);
    }
    void TearDown() override { wxTranslations::Set(nullptr); }
};

TEST(TranslatedText, FillsPlacesInTurn)
{
    struct Case
    {
        const char* name;
        std::wstring pattern;
        std::vector<std::wstring> values;
        std::wstring expected;
    };
    const Case cases[] = {
        {"all places",
         L"{} must be between '{}' and '{}'",
         {L"Depth", L"0", L"10"},
         L"Depth must be between '0' and '10'"},
        {"a value holding braces is not filled again", L"{} and {}", {L"{}", L"x"}, L"{} and x"},
        {"fewer values leave places", L"{} of {}", {L"1"}, L"1 of {}"},
        {"more values are dropped", L"only {}", {L"a", L"b"}, L"only a"},
        {"no places", L"plain", {L"a"}, L"plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tlGUI::FillBraces(c.pattern, c.values), c.expected);
    }
}

TEST_F(Translations, UsesATranslationWithTheSamePlaces)
{
    Install({{"{} must be greater than zero", "{} muss größer als null sein"}});
    EXPECT_EQ(tlGUI::FormatTranslated("{} must be greater than zero", {L"Tiefe"}),
              L"Tiefe muss größer als null sein");
}

TEST_F(Translations, FallsBackToTheOriginalWhenPlacesDiffer)
{
    struct Case
    {
        const char* name;
        const char* translation;
    };
    // The original has three places; these translations have four, two and none.
    const Case cases[] = {
        {"a place too many", "{} muss zwischen '{}' und '{}' liegen ({})"},
        {"a place too few", "{} muss zwischen '{}' liegen"},
        {"printf conversions", "%s muss zwischen %s und %s liegen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install({{"{} must be between '{}' and '{}'", c.translation}});
        EXPECT_EQ(tlGUI::FormatTranslated("{} must be between '{}' and '{}'", {L"Depth", L"0", L"10"}),
                  L"Depth must be between '0' and '10'");
    }
}

} // namespace
