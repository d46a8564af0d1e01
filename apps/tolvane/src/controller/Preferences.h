#pragma once
/// The store of user settings: a JSON document kept in one preferences file.
/// The store is itself the document's root; its member "GLOBAL_PREFS" holds
/// the named settings that the typed accessors read and write. Other members
/// of the root (an operation type's last-used settings, the drill settings)
/// are written directly through the json_value operations, followed by
/// SetDirty.
///
/// Reading is forgiving: a setting that is not there is logged at Info and the
/// caller keeps its own value. Writing a setting that is not there creates it.
///
/// Thread rules: used from the GUI thread only; there is no lock.

#include "tl/core/json_value.h"

#include <string>

class Dimension;

class Preferences : public json_value
{
public:
    /// An empty (undefined) document with no file path.
    Preferences();
    /// Saves to the path when one was set.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// Remembers `path` and reads the file there. A missing or unreadable file
    /// leaves the document as it was. A file that is not well-formed JSON is
    /// logged, copied to the path followed by ".damaged" (so the next save,
    /// which replaces it, loses nothing for good) and also leaves the document
    /// as it was. Clears the changed flag when a document was read or the path
    /// is empty.
    void Load(const std::wstring& path);
    /// Writes the document to the path through a temporary file renamed over
    /// it only when the whole write succeeded, so a failed save keeps the old
    /// file. True when written or when there is no path; a failure is shown
    /// through GuiPlatform ("Error") and returns false, keeping the settings
    /// in memory for the next attempt.
    bool Save();

    /// The file path given to Load; empty before.
    const std::wstring& GetPath() const { return m_path; }
    /// True after a change in memory that no Load or Save has cleared.
    bool IsChanged() const { return m_changed; }

    /// True when "GLOBAL_PREFS" holds `key`.
    bool Has(const char* key) const;

    // Getters: a missing key logs "Preference {} can't be read (Doesn't
    // exist)" at Info and returns false; a value that cannot be converted
    // returns false without a log. On false `value` is unchanged.
    /// Bools as they are; integers and numbers true when not zero.
    bool GetBool(const char* key, bool& value) const;
    /// Integers as they are; bools as 0 or 1; numbers rounded down (failing
    /// above 2147483647); strings through their leading decimal digits.
    bool GetInt(const char* key, int32_t& value) const;
    /// Numbers, integers, bools (0 or 1) and strings through their leading
    /// number.
    bool GetDouble(const char* key, double& value) const;
    /// String values only, the stored bytes.
    bool GetUtf8String(const char* key, std::string& value) const;
    /// String values only, decoded from UTF-8.
    bool GetString(const char* key, std::wstring& value) const;
    /// String values only, holding a length with its unit ("0.1000 in").
    bool GetDimension(const char* key, Dimension& value) const;

    // Setters: create or replace the member and set the changed flag; a
    // missing key is first logged as the getters do.
    void SetBool(const char* key, bool value);
    /// Written as signed decimal text, so negative window positions survive.
    void SetInt(const char* key, int32_t value);
    void SetDouble(const char* key, double value);
    /// Stores the bytes unchanged.
    void SetUtf8String(const char* key, const std::string& value);
    /// Stores the UTF-8 form.
    void SetString(const char* key, const std::wstring& value);
    /// Stores the length's text with four decimals and its unit. `value` must
    /// be set.
    void SetDimension(const char* key, const Dimension& value);

    // Set-if-missing: only a missing key is created (no log); a present key
    // keeps its value whatever its kind.
    void SetDefaultBool(const char* key, bool value);
    void SetDefaultInt(const char* key, int32_t value);
    void SetDefaultDouble(const char* key, double value);
    void SetDefaultString(const char* key, const std::wstring& value);
    void SetDefaultDimension(const char* key, const Dimension& value);

    /// Removes `key` from "GLOBAL_PREFS" when present.
    void Remove(const char* key);
    /// "dontask_": the key prefix of the answers to "Don't ask again" questions.
    static const char* GetDontAskPrefix();
    /// Removes every setting whose key begins with the don't-ask prefix.
    void ResetDontAsk();
    /// Marks the document as changed; for code that writes root members itself.
    void SetDirty() { m_changed = true; }

private:
    /// The stored setting, or null when missing (after logging).
    const json_value* Find(const char* key) const;
    /// The member to overwrite, creating "GLOBAL_PREFS" and the member; logs
    /// a missing key first.
    json_value& Slot(const char* key);
    /// The new member when `key` is missing, else null; sets changed when it
    /// creates one.
    json_value* NewSlot(const char* key);

    std::wstring m_path;
    bool m_changed = false;
};

/// True when lengths are shown in millimetres ("DisplayMM", false when missing).
bool GetDisplayMM(const Preferences& prefs);
void SetDisplayMM(Preferences& prefs, bool mm);
/// Whether toolpaths are drawn with thick lines ("DisplayThickLines", true
/// when missing).
bool GetDisplayThickLines(const Preferences& prefs);
void SetDisplayThickLines(Preferences& prefs, bool thick);
/// The 3-D view's grid spacing in model units; fixed, not stored.
double GetGridSpacing();
/// The 3-D view's grid half-extent in model units; fixed, not stored.
double GetGridExtent();
