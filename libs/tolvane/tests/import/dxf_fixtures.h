#pragma once
// Small DXF texts written group by group, for the reader and entity tests.

#include "tolvane/import/DxfReader.h"

#include <algorithm>
#include <charconv>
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

/// A number as DXF writes it, whatever the process locale.
inline std::string Num(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

/// A LINE entity on `layer` from (x0, y0) to (x1, y1).
inline std::vector<Group> Line(const std::string& layer, double x0, double y0, double x1, double y1)
{
    return {{0, "LINE"}, {8, layer},    {10, Num(x0)}, {20, Num(y0)},
            {30, "0"},   {11, Num(x1)}, {21, Num(y1)}, {31, "0"}};
}

/// A CIRCLE entity on `layer`.
inline std::vector<Group> Circle(const std::string& layer, double cx, double cy, double r)
{
    return {{0, "CIRCLE"}, {8, layer}, {10, Num(cx)}, {20, Num(cy)}, {30, "0"}, {40, Num(r)}};
}

/// The four sides of the rectangle (x0, y0)-(x1, y1) as lines, counter-
/// clockwise from (x0, y0), on the given layers (one per side, the last
/// repeated when fewer are given).
inline std::vector<Group> Rectangle(double x0, double y0, double x1, double y1,
                                    const std::vector<std::string>& layers = {"0"})
{
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    std::vector<Group> out;
    for (size_t k = 0; k < 4; ++k) {
        const std::string& layer = layers[std::min(k, layers.size() - 1)];
        const std::vector<Group> line = Line(layer, x[k], y[k], x[k + 1], y[k + 1]);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

/// The entities one after the other.
inline std::vector<Group> Join(const std::vector<std::vector<Group>>& parts)
{
    std::vector<Group> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

/// The pairs of the groups, numbered as in a file.
inline DxfPairQueue Queue(const std::vector<Group>& groups)
{
    return ReadDxfPairs(Text(groups));
}

} // namespace dxftest
