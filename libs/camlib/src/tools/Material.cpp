/*
 * Holds the cutting data of one material and moves it to and from JSON. The full constructor
 * derives the description and the identifier from the group and name. Serialize runs the same
 * field list for both directions, while ToJson builds a fresh object and leaves the record as it
 * is.
 */
#include "camlib/tools/Material.h"

#include "camlib/paths/uid.h"

Material::Material()
    : name("6061"), group("Aluminum"), chipload(0.05), sfm(300.0), power(700.0), maxdoc(5.0),
      finishAllowance(0.05), plungeConstant(4.0)
{}

Material::Material(const char* group_, const char* name_, double chipload_, double sfm_, double power_,
                   double maxdoc_, double finishAllowance_, double plungeConstant_)
    : name(name_), group(group_), chipload(chipload_), sfm(sfm_), power(power_), maxdoc(maxdoc_),
      finishAllowance(finishAllowance_), plungeConstant(plungeConstant_)
{
    // An empty group leaves out the separator: "Aluminum" and "6061" give "Aluminum - 6061", no
    // group gives just "6061".
    if (!group.empty()) desc = group + " - ";
    desc += name;
    // Must come after desc is complete, because its text is the input.
    uuid = GenerateUidFrom("MAT", desc.c_str());
}

bool Material::Serialize(int direction, json_value& node)
{
    // The &= does not short-circuit, so a field that fails does not keep the later ones from being
    // handled.
    bool ok = true;
    ok &= node["name"].serialize(direction, name);
    ok &= node["group"].serialize(direction, group);
    ok &= node["uuid"].serialize(direction, uuid);
    ok &= node["desc"].serialize(direction, desc);
    ok &= node["finishAllowance"].serialize(direction, finishAllowance);
    ok &= node["chipload"].serialize(direction, chipload);
    ok &= node["sfm"].serialize(direction, sfm);
    ok &= node["power"].serialize(direction, power);
    ok &= node["maxdoc"].serialize(direction, maxdoc);
    ok &= node["plungeConstant"].serialize(direction, plungeConstant);
    // The flag is kept in the form for older readers; the record has no unit.
    bool isMM = false;
    ok &= node["isMM"].serialize(direction, isMM);
    return ok;
}

json_value Material::ToJson() const
{
    json_value json(json_value::object_tag{});
    json["name"].set_string(name);
    json["group"].set_string(group);
    json["uuid"].set_string(uuid);
    json["finishAllowance"].set_double(finishAllowance);
    json["chipload"].set_double(chipload);
    json["sfm"].set_double(sfm);
    json["power"].set_double(power);
    json["maxdoc"].set_double(maxdoc);
    json["plungeConstant"].set_double(plungeConstant);
    json["isMM"].set_bool(false);
    return json;
}
