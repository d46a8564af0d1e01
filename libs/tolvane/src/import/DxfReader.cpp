/*
 * Turns the text of a DXF drawing into layers and blocks of geometry. The text is first cut into a
 * queue of code/value pairs, which the section, block and entity readers then consume from the
 * front, so each reader starts where the one before it stopped. ReadText looks up the header
 * variables over the whole queue before ReadSections drains it. Entities are merged into one
 * record per layer name, while block definitions are kept apart, each with its own base point. A
 * queue that runs out before ENDSEC makes the section readers return false, and ReadText then
 * clears the result and records an error.
 */
#include "tolvane/import/DxfReader.h"

#include "tl/core/assert.h"
#include "tl/core/file_utils.h"
#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

namespace {

bool isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// from_chars reports a range error without a value; decide from the decimal
// magnitude whether the text meant something huge or something tiny.
double outOfRangeValue(std::string_view mantissa, long long exponent, bool negative)
{
    long long magnitude = 0;
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos) {
        magnitude = static_cast<long long>(whole.size() - firstWhole);
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        const size_t firstFraction = fraction.find_first_not_of('0');
        if (firstFraction == std::string_view::npos) return negative ? -0.0 : 0.0;
        magnitude = -static_cast<long long>(firstFraction);
    }
    if (magnitude + exponent > 0) {
        const double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    return negative ? -0.0 : 0.0;
}

// Binary DXF files begin with this text, so ReadText can turn them away before splitting lines.
const char* const kBinaryDxfSentinel = "AutoCAD Binary DXF";

} // namespace

// Reads the leading number and ignores what follows it, independent of the locale. The extent of
// the number is found by hand first, then from_chars converts exactly that range. Text without a
// digit, such as an empty value or "nan", gives 0.0 rather than an error.
double ParseDxfDouble(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlankChar(text[i])) ++i;
    bool negative = false;
    // from_chars does not accept a leading plus, so the sign is consumed here and applied to the
    // result at the end.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t start = i;
    // Digits are counted on both sides of the point, so "5." and ".5" are numbers but a lone "."
    // is not.
    size_t digits = 0;
    while (i < text.size() && isDigitChar(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigitChar(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    const size_t mantissaEnd = i;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        // The end moves past the exponent only if it has a digit: "1e" and "1e+" are read as 1.
        if (j < text.size() && isDigitChar(text[j])) {
            while (j < text.size() && isDigitChar(text[j])) {
                // The cap stops the exponent from overflowing while the remaining digits are still
                // consumed. Such an exponent is already far outside the double range, so its exact
                // size no longer matters to outOfRangeValue.
                if (exponent < 1000000000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (negativeExponent) exponent = -exponent;
            i = j;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range)
        return outOfRangeValue(text.substr(start, mantissaEnd - start), exponent, negative);
    if (result.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

// Reads the leading integer and saturates at the int limits instead of overflowing. Text without
// digits gives 0, so a blank code line yields code 0, the same code that introduces entities and
// section marks.
int ParseDxfInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlankChar(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && isDigitChar(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication within 64 bits. The limit is
        // INT_MAX + 1 so that "-2147483648" still comes out exactly; the positive case is cut to
        // INT_MAX below.
        if (value > static_cast<int64_t>(INT_MAX) + 1) value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

DxfPair MakeDxfPair(const std::string& codeLine, const std::string& valueLine, int line)
{
    DxfPair pair;
    const std::string code = trimmed(codeLine);
    pair.text = trimmed(valueLine);
    pair.code = ParseDxfInt(code);
    pair.line = line;
    // Only codes 10 to 51 and 70 get a parsed number; for the others `value` keeps its default,
    // and a caller that needs a number must parse `text`, as dxf::FindValue does.
    if ((pair.code >= 10 && pair.code <= 51) || pair.code == 70) pair.value = ParseDxfDouble(pair.text);
    return pair;
}

// Lines may end in "\n", "\r\n" or a lone "\r". A final code line with no value line after it is
// dropped, so the queue holds complete pairs only.
DxfPairQueue ReadDxfPairs(const std::string& text)
{
    DxfPairQueue pairs;
    size_t pos = 0;
    auto nextLine = [&](std::string& out) {
        if (pos >= text.size()) return false;
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            out.assign(text, pos, std::string::npos);
            pos = text.size();
        } else {
            out.assign(text, pos, end - pos);
            // "\r\n" must be skipped as one ending; taken as two, it would insert an empty line
            // and shift every later code onto a value.
            pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        }
        return true;
    };
    std::string codeLine, valueLine;
    // Counts from 1 and names the code line of each pair, so the pairs carry 1, 3, 5 and so on.
    // The count is 64-bit and saturates when stored as an int.
    int64_t line = 1;
    while (nextLine(codeLine) && nextLine(valueLine)) {
        pairs.push_back(MakeDxfPair(codeLine, valueLine, static_cast<int>(std::min<int64_t>(line, INT_MAX))));
        line += 2;
    }
    return pairs;
}

namespace dxf {

// The queue must not be empty, so callers test it first. The pair is moved out before its slot is
// removed.
DxfPair Take(DxfPairQueue& pairs)
{
    TL_ASSERT(!pairs.empty());
    DxfPair pair = std::move(pairs.front());
    pairs.pop_front();
    return pair;
}

DxfPair Peek(const DxfPairQueue& pairs)
{
    TL_ASSERT(!pairs.empty());
    return pairs.front();
}

// Puts the pair at the front, so it is the next one taken. Several pairs have to be put back in
// reverse order to restore the sequence.
void PutBack(DxfPairQueue& pairs, const DxfPair& pair)
{
    pairs.push_front(pair);
}

bool IsEndOfSection(const DxfPair& pair)
{
    return Matches(pair, 0, "ENDSEC");
}

bool Matches(const DxfPair& pair, int code, std::string_view text)
{
    return pair.code == code && pair.text == text;
}

// Stops in front of the next pair with code 0 and leaves it in the queue, because that pair starts
// the next entity or ends the section and the caller still has to see it.
DxfPairQueue CollectEntityPairs(DxfPairQueue& pairs)
{
    DxfPairQueue out;
    while (!pairs.empty() && pairs.front().code != 0) out.push_back(Take(pairs));
    return out;
}

// The first pair with the code wins. When there is none, `value` is left untouched, so a default
// set by the caller survives. The number is parsed from the text, which works for codes that
// MakeDxfPair does not convert as well.
bool FindValue(const DxfPairQueue& pairs, int code, double& value)
{
    for (const DxfPair& p : pairs)
        if (p.code == code) {
            value = ParseDxfDouble(p.text);
            return true;
        }
    return false;
}

bool FindText(const DxfPairQueue& pairs, int code, std::string& text)
{
    for (const DxfPair& p : pairs)
        if (p.code == code) {
            text = p.text;
            return true;
        }
    return false;
}

bool HasCode(const DxfPairQueue& pairs, int code)
{
    for (const DxfPair& p : pairs)
        if (p.code == code) return true;
    return false;
}

// Compares the text alone, whatever the code of the pair, and gives the first match or -1.
int FindIndex(const DxfPairQueue& pairs, std::string_view text)
{
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].text == text) return static_cast<int>(i);
    return -1;
}

} // namespace dxf

// Appends geometry only: the name, layer, handle, base point and line of the receiver stay as they
// are. That is what lets a layer record absorb many entities without losing its identity.
void DxfEntity::Merge(DxfEntity&& other)
{
    // A segmented arc may hold a million points: they move, not copy.
    points.insert(points.end(), other.points.begin(), other.points.end());
    polylines.insert(polylines.end(), std::make_move_iterator(other.polylines.begin()),
                     std::make_move_iterator(other.polylines.end()));
    circles.insert(circles.end(), other.circles.begin(), other.circles.end());
    arcs.insert(arcs.end(), other.arcs.begin(), other.arcs.end());
    ellipses.insert(ellipses.end(), other.ellipses.begin(), other.ellipses.end());
    // The move iterators leave elements with unspecified contents behind, so they are dropped.
    other.polylines.clear();
}

// Works on a temporary copy, which selects the rvalue overload and leaves `other` unchanged.
void DxfEntity::Merge(const DxfEntity& other)
{
    Merge(DxfEntity(other));
}

DxfReader::DxfReader(bool segmentCurves) : m_segmentCurves(segmentCurves) {}

void DxfReader::SetTolerance(double tolerance)
{
    m_tolerance = tolerance;
}

// A line of 0 or less means the message belongs to no particular line, and the "LINE n:" prefix is
// left out. The text is translated before the prefix is added.
void DxfReader::AddError(const std::string& message, int line)
{
    const std::wstring text = GetTranslatedText(message);
    m_errors.push_back(line > 0 ? fmt::format(L"LINE {}: {}", line, text) : text);
}

void DxfReader::AddMessage(const std::string& message, int line)
{
    const std::wstring text = GetTranslatedText(message);
    m_messages.push_back(line > 0 ? fmt::format(L"LINE {}: {}", line, text) : text);
}

// False can mean that the file could not be read, in which case no error is recorded here, or that
// ReadText refused its contents.
bool DxfReader::Read(const std::wstring& path)
{
    std::string text;
    if (!readFile(path, text)) return false;
    return ReadText(text);
}

bool DxfReader::ReadText(const std::string& text)
{
    if (text.compare(0, std::char_traits<char>::length(kBinaryDxfSentinel), kBinaryDxfSentinel) == 0) {
        AddError("Binary DXF files are not supported", 0);
        return false;
    }
    DxfPairQueue pairs = ReadDxfPairs(text);
    const int64_t endLine = 2 * static_cast<int64_t>(pairs.size()) + 1;
    ReadHeaderVariables(pairs);
    if (!ReadSections(pairs)) {
        // A drawing cut short would lose outlines without a trace; refuse it
        // whole rather than hand on what came before the cut.
        Clear();
        AddError("Unexpected end of file", static_cast<int>(std::min<int64_t>(endLine, INT_MAX)));
        return false;
    }
    return true;
}

// Resets the drawing and its units, but keeps the collected errors and messages and the curve
// settings. The layers and their index have to go together, since the index holds positions in
// m_layers.
void DxfReader::Clear()
{
    m_layers.clear();
    m_layerIndex.clear();
    m_blocks.clear();
    m_unitScale = 1.0;
    m_metric = false;
    m_unitsKnown = false;
}

// Finds the drawing units without consuming pairs. $INSUNITS takes precedence: once it is found
// with a pair after it, $MEASUREMENT is not consulted, even if the unit code is not in the table.
// In that case the unit fields keep their values.
void DxfReader::ReadHeaderVariables(const DxfPairQueue& pairs)
{
    const int size = static_cast<int>(pairs.size());
    const int units = dxf::FindIndex(pairs, "$INSUNITS");
    if (units > 0 && units + 1 < size) {
        const double value = std::trunc(ParseDxfDouble(pairs[static_cast<size_t>(units) + 1].text));
        // The range is tested before the cast because converting a double that does not fit an int
        // is undefined. Out-of-range values, infinity included, become -1, which matches no table
        // entry.
        const int code = (value > -1000.0 && value < 1000.0) ? static_cast<int>(value) : -1;
        struct Unit
        {
            int code;
            double scale;
            bool metric;
        };
        // Each scale is the length of one drawing unit in millimetres, for instance 25.4 for an
        // inch and 1000 for a metre.
        static const Unit kUnits[] = {{1, 25.4, false}, {2, 304.8, false}, {4, 1.0, true},
                                      {5, 10.0, true},  {6, 1000.0, true}, {9, 0.0254, false},
                                      {13, 0.001, true}};
        for (const Unit& u : kUnits) {
            if (u.code != code) continue;
            m_unitScale = u.scale;
            m_unitsKnown = true;
            if (u.metric) m_metric = true;
        }
        return;
    }
    const int measurement = dxf::FindIndex(pairs, "$MEASUREMENT");
    if (measurement > 0 && measurement + 1 < size) {
        const DxfPair& next = pairs[static_cast<size_t>(measurement) + 1];
        // Code 70 is also what guarantees that MakeDxfPair filled in `value`, which is read next.
        // A value of 1 selects metric with scale 1.0, and other values select inches with 25.4.
        if (next.code != 70) return;
        m_metric = next.value == 1.0;
        m_unitScale = m_metric ? 1.0 : 25.4;
        m_unitsKnown = true;
    }
}

// Consumes the ENDSEC too and includes it in the count, which is in pairs. `complete` stays false
// when the queue runs out first, and ReadSections then treats the drawing as cut short.
size_t DxfReader::SkipToEndOfSection(DxfPairQueue& pairs, bool& complete)
{
    size_t count = 0;
    complete = false;
    while (!pairs.empty()) {
        const DxfPair p = dxf::Take(pairs);
        ++count;
        if (dxf::IsEndOfSection(p)) {
            complete = true;
            break;
        }
    }
    return count;
}

void DxfReader::SkipTables(DxfPairQueue& pairs, bool& complete)
{
    complete = false;
    while (!pairs.empty()) {
        const DxfPair p = dxf::Take(pairs);
        if (dxf::IsEndOfSection(p)) {
            complete = true;
            return;
        }
        if (!dxf::Matches(p, 0, "TABLE")) continue;
        while (!pairs.empty()) {
            const DxfPair q = dxf::Take(pairs);
            if (dxf::Matches(q, 0, "ENDTAB") || dxf::IsEndOfSection(q)) break;
        }
    }
}

// Pairs outside a section are passed over, so a text without any section succeeds with nothing
// read. Once a section has begun, reaching the end of the queue before its ENDSEC gives false.
bool DxfReader::ReadSections(DxfPairQueue& pairs)
{
    logInfo("---BEGIN DXF---");
    while (!pairs.empty()) {
        const DxfPair p = dxf::Take(pairs);
        if (!dxf::Matches(p, 0, "SECTION")) {
            if (p.code == 0 || p.code == 2)
                logInfo("DXF Skipping line:{}, {}->{}", p.line, p.code, excerptForMessage(p.text));
            continue;
        }
        logInfo("DXF BEGIN SECTION (Line {})", p.line);
        if (pairs.empty()) return false;
        const DxfPair name = dxf::Take(pairs);
        bool complete = true;
        // A section may close without giving a name. Its ENDSEC has been taken already, so
        // skipping on from here would swallow the section after it.
        if (dxf::IsEndOfSection(name)) {
            logInfo("\tDXF ENDSEC (Line {})", name.line);
        } else if (dxf::Matches(name, 2, "ENTITIES")) {
            complete = ReadEntities(pairs);
            if (complete) logInfo("\tDXF ENTITIES (Line {})", name.line);
        } else if (dxf::Matches(name, 2, "BLOCKS")) {
            logInfo("\tDXF BLOCKS (Line {})", name.line);
            complete = ReadBlocks(pairs);
        } else if (dxf::Matches(name, 2, "HEADER")) {
            SkipToEndOfSection(pairs, complete);
            if (complete) logInfo("\tDXF HEADER (Line {})", name.line);
        } else if (dxf::Matches(name, 2, "TABLES")) {
            SkipTables(pairs, complete);
            if (complete) logInfo("\tDXF TABLES (Line {})", name.line);
        } else if (dxf::Matches(name, 2, "OBJECTS")) {
            const size_t count = SkipToEndOfSection(pairs, complete);
            logInfo("\tDXF OBJECTS consumed {} lines ", count);
        } else if (dxf::Matches(name, 2, "THUMBNAILIMAGE")) {
            const size_t count = SkipToEndOfSection(pairs, complete);
            logInfo("\tDXF THUMBNAILIMAGE consumed {} lines ", count);
        } else if (name.code == 0 || name.code == 2) {
            logInfo("\tDXF Skipping line:{}, {}->{}", name.line, name.code, excerptForMessage(name.text));
            SkipToEndOfSection(pairs, complete);
        }
        if (!complete) return false;
    }
    return true;
}

// True only when ENDSEC is met. Each round uses a fresh entity, so nothing carries over from one
// to the next, and the layer it holds after its reader returns decides where it is merged.
bool DxfReader::ReadEntities(DxfPairQueue& pairs)
{
    while (!pairs.empty()) {
        const DxfPair p = dxf::Take(pairs);
        if (dxf::IsEndOfSection(p)) return true;
        DxfEntity e;
        if (p.code == 0) {
            if (p.text == "INSERT")
                ReadInsert(pairs, e);
            else if (p.text == "LINE")
                ReadLine(pairs, e);
            else if (p.text == "SPLINE")
                ReadSpline(pairs, e);
            else if (p.text == "ELLIPSE")
                ReadEllipse(pairs, e);
            else if (p.text == "ARC")
                ReadArc(pairs, e);
            else if (p.text == "POLYLINE" || p.text == "LWPOLYLINE")
                ReadPolyline(pairs, e);
            else if (p.text == "CIRCLE")
                ReadCircle(pairs, e);
            else if (p.text == "POINT")
                ReadPoint(pairs, e);
        }
        AddToLayer(std::move(e));
    }
    return false;
}

// Gathers the geometry between BLOCK and ENDBLK into one record, which is stored only when ENDBLK
// arrives. Entity types not listed here, INSERT among them, add nothing: their pairs are passed
// over up to the next code 0.
bool DxfReader::ReadBlocks(DxfPairQueue& pairs)
{
    DxfEntity block;
    bool inBlock = false;
    while (!pairs.empty()) {
        const DxfPair p = dxf::Take(pairs);
        if (dxf::IsEndOfSection(p)) return true;
        if (p.code != 0) continue;
        if (p.text == "BLOCK") {
            // Taken before the definition is collected, since that removes these pairs. It is the
            // line of the first pair after BLOCK, or 0 at the end of the queue.
            const int line = pairs.empty() ? 0 : pairs.front().line;
            const DxfPairQueue definition = dxf::CollectEntityPairs(pairs);
            // A name and the x and y of the base point are required. The z under code 30 is
            // optional and keeps its default when absent.
            if (!dxf::HasCode(definition, 2) || !dxf::HasCode(definition, 10) ||
                !dxf::HasCode(definition, 20))
                continue;
            // The record is reused for all blocks, so it is reset to keep the geometry of the
            // previous block out of this one.
            block = DxfEntity();
            dxf::FindText(definition, 2, block.name);
            dxf::FindText(definition, 5, block.handle);
            dxf::FindValue(definition, 10, block.basePoint.x);
            dxf::FindValue(definition, 20, block.basePoint.y);
            dxf::FindValue(definition, 30, block.basePoint.z);
            block.line = line;
            logInfo("BEGIN BLOCK LINE: {}, {}", line, excerptForMessage(block.handle));
            inBlock = true;
        } else if (p.text == "ENDBLK") {
            if (inBlock) m_blocks.push_back(block);
            inBlock = false;
        } else if (p.text == "LINE") {
            ReadLine(pairs, block);
        } else if (p.text == "SPLINE") {
            ReadSpline(pairs, block);
        } else if (p.text == "ELLIPSE") {
            ReadEllipse(pairs, block);
        } else if (p.text == "ARC") {
            ReadArc(pairs, block);
        } else if (p.text == "POLYLINE" || p.text == "LWPOLYLINE") {
            ReadPolyline(pairs, block);
        } else if (p.text == "CIRCLE") {
            ReadCircle(pairs, block);
        } else if (p.text == "POINT") {
            ReadPoint(pairs, block);
        }
    }
    return false;
}

// The index maps a name to a position rather than an address, so its entries stay right when
// m_layers grows. A new record carries nothing but the layer name until something is merged into
// it.
DxfEntity& DxfReader::FindOrAddLayer(const std::string& layer)
{
    const auto found = m_layerIndex.find(layer);
    if (found != m_layerIndex.end()) return m_layers[found->second];
    DxfEntity record;
    record.layer = layer;
    m_layers.push_back(std::move(record));
    m_layerIndex.emplace(layer, m_layers.size() - 1);
    return m_layers.back();
}

void DxfReader::AddToLayer(const DxfEntity& entity)
{
    FindOrAddLayer(entity.layer).Merge(entity);
}

void DxfReader::AddToLayer(DxfEntity&& entity)
{
    // std::move is only a cast, and the layer name is looked up before Merge takes anything from
    // the entity.
    FindOrAddLayer(entity.layer).Merge(std::move(entity));
}
