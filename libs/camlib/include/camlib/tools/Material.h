#pragma once
/// The material of the stock, as the feeds-and-speeds calculation sees it:
/// a name inside a group, a description, an id and six cutting constants.
/// The constants are inch-based; the record has no unit field.
///
/// Thread rules: a plain value; one owned by a thread needs no lock.

#include "tl/core/json_value.h"

#include <string>

class Material
{
public:
    /// "6061" in "Aluminum" with its constants; `desc` and `uuid` are left
    /// empty.
    Material();
    /// Stores the texts (neither may be null) and the constants, then derives
    /// `desc` ("group - name", or the name alone for an empty group) and
    /// `uuid` (reproducible from `desc`: the same group and name give the
    /// same id in every run).
    Material(const char* group, const char* name, double chipload, double sfm, double power, double maxdoc,
             double finishAllowance, double plungeConstant);

    /// The two-way archive step of the job file's "material" member, on the
    /// node that holds the material: `direction` 1 reads `node` into this
    /// record, any other value writes this record into `node`. Keys "name",
    /// "group", "uuid", "desc", "finishAllowance", "chipload", "sfm",
    /// "power", "maxdoc", "plungeConstant" and "isMM" (always written false;
    /// read and ignored). Numbers are read with conversion. A missing or
    /// mistyped key leaves its field as it was; every key is still handled.
    /// True only when all eleven steps succeeded. Reading adds missing keys
    /// to `node` as undefined members.
    bool Serialize(int direction, json_value& node);

    /// A JSON object of the record without "desc" (a one-way form).
    json_value ToJson() const;

    std::string name;       ///< e.g. "6061"
    std::string group;      ///< e.g. "Aluminum"
    std::string desc;       ///< "group - name", or the name alone
    std::string uuid;       ///< derived from `desc`
    double chipload;        ///< inches per tooth for a 0.125-inch tool
    double sfm;             ///< surface speed, feet per minute
    double power;           ///< watts per cubic inch per minute
    double maxdoc;          ///< largest depth of cut as a multiple of the diameter; <= 0: no limit
    double finishAllowance; ///< inches left for finishing
    double plungeConstant;  ///< plunge rate = feed / (flutes x plungeConstant)
};
