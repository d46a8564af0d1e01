/*
 * Keeps the application's settings as a JSON document in memory, loaded from one file and written
 * back whole. The object is itself that document, and the settings are members of its GLOBAL_PREFS
 * group. Getters go through Find and report a missing key, setters go through Slot and overwrite,
 * and defaults go through NewSlot and fill only gaps. Load has to come before the defaults,
 * because it swaps in the file's whole document and drops what was set earlier.
 */
#include "controller/Preferences.h"

#include "camlib/tools/GuiPlatform.h"
#include "tl/core/dimension.h"
#include "tl/core/file_utils.h"
#include "tl/core/log.h"
#include "tl/core/translate.h"

#include <cstring>
#include <vector>

namespace {

const char* const kGlobal = "GLOBAL_PREFS";

void LogMissing(const char* key)
{
    logInfo("Preference {} can't be read (Doesn't exist)", key);
}

} // namespace

Preferences::Preferences() = default;

Preferences::~Preferences()
{
    // Changes made since the last save reach the file here; Save writes whether or not anything is
    // marked as changed.
    Save();
}

void Preferences::Load(const std::wstring& path)
{
    m_path = path;
    // An empty path keeps the settings in memory only: nothing is read here, and Save reports
    // success without writing.
    if (m_path.empty()) {
        m_changed = false;
        return;
    }
    std::string text;
    if (!readFile(m_path, text) || text.empty()) return;

    // Parsed apart and swapped in only on success, so a damaged file leaves the settings held so
    // far untouched.
    json_value document;
    if (!document.parse(text)) {
        logInfo("ERROR: the preferences JSON document is not well-formed");
        // The next save replaces the file with defaults; the user's settings
        // stay recoverable in the copy.
        const std::wstring copy = m_path + L".damaged";
        if (replaceFile(copy, text))
            logWarn(L"The damaged preferences file was kept as " + copy);
        else
            logWarn(L"The damaged preferences file could not be copied to " + copy);
        return;
    }
    swap(document);
    m_changed = false;
}

bool Preferences::Save()
{
    if (m_path.empty()) return true;
    std::string text;
    write(text);
    if (!replaceFile(m_path, text)) {
        GuiPlatform::Get().Error(GetTranslatedText("Coudn't open preferences file for writing"));
        return false;
    }
    // Reached only once the file has been replaced, so a failed save leaves the change mark as it
    // was.
    m_changed = false;
    return true;
}

bool Preferences::Has(const char* key) const
{
    return get(kGlobal).has_member(key);
}

// On null the getters return false without touching `value`, so a caller can put its default there
// beforehand, as GetDisplayMM does.
const json_value* Preferences::Find(const char* key) const
{
    if (!Has(key)) {
        LogMissing(key);
        return nullptr;
    }
    return &get(kGlobal).get(key);
}

// The change is marked before the new value is there, so the caller must write to the returned
// node. The first write of a key also logs it as missing.
json_value& Preferences::Slot(const char* key)
{
    if (!Has(key)) LogMissing(key);
    m_changed = true;
    return (*this)[kGlobal][key];
}

// Null means the key exists and its stored value wins over the default. Absence is the expected
// case here, so unlike Slot this logs nothing.
json_value* Preferences::NewSlot(const char* key)
{
    if (Has(key)) return nullptr;
    m_changed = true;
    return &(*this)[kGlobal][key];
}

bool Preferences::GetBool(const char* key, bool& value) const
{
    const json_value* v = Find(key);
    return v && v->get_bool(value, true);
}

bool Preferences::GetInt(const char* key, int32_t& value) const
{
    const json_value* v = Find(key);
    return v && v->get_int(value, true);
}

bool Preferences::GetDouble(const char* key, double& value) const
{
    const json_value* v = Find(key);
    return v && v->get_double(value, true);
}

bool Preferences::GetUtf8String(const char* key, std::string& value) const
{
    const json_value* v = Find(key);
    return v && v->get_string(value);
}

bool Preferences::GetString(const char* key, std::wstring& value) const
{
    const json_value* v = Find(key);
    return v && v->get_wstring(value);
}

bool Preferences::GetDimension(const char* key, Dimension& value) const
{
    const json_value* v = Find(key);
    return v && v->get_dimension(value);
}

void Preferences::SetBool(const char* key, bool value)
{
    Slot(key).set_bool(value);
}

void Preferences::SetInt(const char* key, int32_t value)
{
    // A signed node writes the same text as the unsigned one of equal bits,
    // and unlike it reads back negative values before the next load.
    Slot(key).set_int(value);
}

void Preferences::SetDouble(const char* key, double value)
{
    Slot(key).set_double(value);
}

void Preferences::SetUtf8String(const char* key, const std::string& value)
{
    Slot(key).set_string(value);
}

void Preferences::SetString(const char* key, const std::wstring& value)
{
    Slot(key).set_wstring(value);
}

void Preferences::SetDimension(const char* key, const Dimension& value)
{
    Slot(key).set_dimension(value);
}

void Preferences::SetDefaultBool(const char* key, bool value)
{
    if (json_value* v = NewSlot(key)) v->set_bool(value);
}

void Preferences::SetDefaultInt(const char* key, int32_t value)
{
    if (json_value* v = NewSlot(key)) v->set_int(value);
}

void Preferences::SetDefaultDouble(const char* key, double value)
{
    if (json_value* v = NewSlot(key)) v->set_double(value);
}

void Preferences::SetDefaultString(const char* key, const std::wstring& value)
{
    if (json_value* v = NewSlot(key)) v->set_wstring(value);
}

void Preferences::SetDefaultDimension(const char* key, const Dimension& value)
{
    if (json_value* v = NewSlot(key)) v->set_dimension(value);
}

void Preferences::Remove(const char* key)
{
    // Without this test, removing an absent key would mark the settings as changed.
    if (!Has(key)) return;
    (*this)[kGlobal].remove_member(key);
    m_changed = true;
}

const char* Preferences::GetDontAskPrefix()
{
    return "dontask_";
}

void Preferences::ResetDontAsk()
{
    const json_value& global = get(kGlobal);
    const size_t prefixLength = std::strlen(GetDontAskPrefix());
    // Matching keys are gathered first and removed afterwards, because removing inside the loop
    // would change the members under the running index and could skip some.
    std::vector<std::string> keys;
    for (int i = 0; i < global.member_count(); ++i) {
        std::string key = global.key_at(i);
        // compare looks at no more than the key's own length, so a key shorter than the prefix,
        // such as "dont", simply does not match.
        if (key.compare(0, prefixLength, GetDontAskPrefix()) == 0) keys.push_back(std::move(key));
    }
    for (const std::string& key : keys) Remove(key.c_str());
}

bool GetDisplayMM(const Preferences& prefs)
{
    // Stays false when the preference is missing, so the display unit defaults to inches.
    bool mm = false;
    prefs.GetBool("DisplayMM", mm);
    return mm;
}

void SetDisplayMM(Preferences& prefs, bool mm)
{
    prefs.SetBool("DisplayMM", mm);
}

bool GetDisplayThickLines(const Preferences& prefs)
{
    // Thick lines are the default when the preference is missing.
    bool thick = true;
    prefs.GetBool("DisplayThickLines", thick);
    return thick;
}

void SetDisplayThickLines(Preferences& prefs, bool thick)
{
    prefs.SetBool("DisplayThickLines", thick);
}

double GetGridSpacing()
{
    return 1.0;
}

double GetGridExtent()
{
    return 100.0;
}
