#pragma once
// Small DXF texts written group by group, for the reader and entity tests.

#include "tolvane/import/DxfReader.h"

#include <string>
#include <vector>

namespace dxftest {

struct Group
{
    int code;
    std::string value;
};

/// The groups as DXF lines, each line ended by `eol`.
inline std::string Text(const std::vector<Group>& groups, const std::string& eol = "\n")
{
    std::string out;
    for (const Group& g : groups) out += std::to_string(g.code) + eol + g.value + eol;
    return out;
}

/// A whole file: the header groups in a HEADER section (when given), then
/// the entity groups in an ENTITIES section, then EOF.
inline std::string File(const std::vector<Group>& entities, const std::vector<Group>& header = {})
{
    std::vector<Group> all;
    if (!header.empty()) {
        all.insert(all.end(), {{0, "SECTION"}, {2, "HEADER"}});
        all.insert(all.end(), header.begin(), header.end());
        all.push_back({0, "ENDSEC"});
    }
    all.insert(all.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    all.insert(all.end(), entities.begin(), entities.end());
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return Text(all);
}

/// The pairs of the groups, numbered as in a file.
inline DxfPairQueue Queue(const std::vector<Group>& groups)
{
    return ReadDxfPairs(Text(groups));
}

} // namespace dxftest
