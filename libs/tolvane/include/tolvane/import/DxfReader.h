#pragma once
/// Reader of two-dimensional drawings stored as ASCII DXF. The whole file is
/// read into a queue of group-code pairs; the drawing units come from the
/// header variables; the entities of the ENTITIES section are collected
/// layer by layer (mostly as polylines) and those of the BLOCKS section per
/// block definition. Block references are not expanded.
///
/// Problems inside entities are recorded as translated messages ("LINE n:
/// text") and reading goes on. A file that cannot be opened, that is in the
/// binary DXF encoding, or that ends inside a section (a truncated file)
/// makes `Read` fail; after a failure the reader holds no geometry.
///
/// Numbers are read with '.' as the decimal separator whatever the process
/// locale. Coordinates stay in the drawing's units.
///
/// Thread rules: one reader serves one file on one thread; it has no locks.

#include "tolvane/import/DxfEntities.h"

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// One group of the file: a code line and a value line.
struct DxfPair
{
    /// The code line read as a decimal integer (0 when it holds no digits).
    int code = 0;
    /// 1-based number of the code line, counting two lines per pair.
    int line = 0;
    /// The value line as a number for the codes 10 to 51 and 70; else 0.
    double value = 0.0;
    /// The value line, trimmed.
    std::string text;
};

using DxfPairQueue = std::deque<DxfPair>;

/// The record that receives one entity while it is read, holds one block
/// definition, or holds the geometry of one layer.
struct DxfEntity
{
    std::string name;
    std::string handle;
    std::string layer;
    std::vector<Point> points;
    std::vector<CPolyline> polylines;
    std::vector<DxfCircle> circles;
    std::vector<DxfEllipse> ellipses;
    std::vector<DxfArc> arcs;
    Point basePoint;
    int line = 0;

    /// Appends the other record's points, polylines, circles, arcs and
    /// ellipses; names, layer, base point and line stay as they are.
    void Merge(const DxfEntity& other);
    /// The same, taking the other record's polylines over (it keeps none).
    void Merge(DxfEntity&& other);
};

/// Reads a leading decimal number of `text` with '.' as the separator and an
/// optional exponent, after optional blanks and a sign; 0 when there is no
/// number. A number too large for a double gives +/-infinity.
double ParseDxfDouble(std::string_view text);
/// Reads a leading decimal integer after optional blanks and a sign; 0 when
/// there are no digits; saturates at the int range.
int ParseDxfInt(std::string_view text);
/// The pair of the (untrimmed) code and value lines; `line` is the code
/// line's number.
DxfPair MakeDxfPair(const std::string& codeLine, const std::string& valueLine, int line);
/// Splits the whole file text into pairs. Lines end at CR, LF or CR LF; a
/// last code line without a value line is dropped.
DxfPairQueue ReadDxfPairs(const std::string& text);

/// The queue operations shared by the section loops and the entity readers.
namespace dxf {

/// Removes and returns the front pair; the queue must not be empty.
DxfPair Take(DxfPairQueue& pairs);
/// A copy of the front pair; the queue must not be empty.
DxfPair Peek(const DxfPairQueue& pairs);
void PutBack(DxfPairQueue& pairs, const DxfPair& pair);
/// The pair is (0, "ENDSEC").
bool IsEndOfSection(const DxfPair& pair);
bool Matches(const DxfPair& pair, int code, std::string_view text);
/// Takes pairs from the front until the queue is empty or its front pair has
/// code 0, which stays.
DxfPairQueue CollectEntityPairs(DxfPairQueue& pairs);
/// The text of the first pair with `code`, read as a number.
bool FindValue(const DxfPairQueue& pairs, int code, double& value);
bool FindText(const DxfPairQueue& pairs, int code, std::string& text);
bool HasCode(const DxfPairQueue& pairs, int code);
/// Index of the first pair whose text equals `text`, or -1.
int FindIndex(const DxfPairQueue& pairs, std::string_view text);

} // namespace dxf

class DxfReader
{
public:
    /// With `segmentCurves` circles, arcs and ellipses become polylines;
    /// without it they are kept as records.
    explicit DxfReader(bool segmentCurves);

    /// Chord tolerance for segmenting curves, in drawing units (0.001 at
    /// start).
    void SetTolerance(double tolerance);
    double Tolerance() const { return m_tolerance; }

    /// Reads the file at `path` (UTF-8 on Linux). False when it cannot be
    /// opened (nothing recorded), when it is a binary DXF, or when it ends
    /// inside a section; the last two record a message in `Errors` and leave
    /// no layers or blocks. True otherwise, also when entities were refused.
    /// Call once per reader.
    bool Read(const std::wstring& path);
    /// The same over the file's text.
    bool ReadText(const std::string& text);

    /// The header gave units that the reader knows.
    bool UnitsKnown() const { return m_unitsKnown; }
    bool IsMetric() const { return m_metric; }
    /// Millimetres per drawing unit, 1.0 unless the header says otherwise.
    double UnitScale() const { return m_unitScale; }
    /// One record per layer name of the ENTITIES section, in order of first
    /// use.
    const std::vector<DxfEntity>& Layers() const { return m_layers; }
    /// The block definitions of the BLOCKS section, in file order.
    const std::vector<DxfEntity>& Blocks() const { return m_blocks; }
    const std::vector<std::wstring>& Errors() const { return m_errors; }
    const std::vector<std::wstring>& Messages() const { return m_messages; }

    /// Records the translated message, prefixed "LINE n: " when `line` > 0.
    void AddError(const std::string& message, int line);
    void AddMessage(const std::string& message, int line);

    /// Takes the unit variables from anywhere in `pairs`.
    void ReadHeaderVariables(const DxfPairQueue& pairs);
    /// Walks the sections until the queue is empty; false when the file ends
    /// inside a section.
    bool ReadSections(DxfPairQueue& pairs);
    /// The section loops; false when the queue ran out before the end of
    /// section.
    bool ReadEntities(DxfPairQueue& pairs);
    bool ReadBlocks(DxfPairQueue& pairs);

    /// The record of the layer named `layer`, appended when there is none.
    DxfEntity& FindOrAddLayer(const std::string& layer);
    /// Merges `entity` into the record of its layer.
    void AddToLayer(const DxfEntity& entity);
    void AddToLayer(DxfEntity&& entity);

    /// The entity readers. Each starts after the entity's (0, name) pair,
    /// removes the entity's pairs and leaves the next entity's code-0 pair
    /// at the front. False when the entity was refused (a message is
    /// recorded) or ended with the file; nothing is added then.
    ///
    /// A missing z (code 30) is 0; only the codes an entity cannot do
    /// without make it incomplete. An entity reaching beyond the model's
    /// coordinate limit (1e7 drawing units) is refused with "Entity beyond
    /// the coordinate limit". Arcs and ellipses run counter-clockwise from
    /// start to end (an ellipse whose end parameter is below its start runs
    /// on through 2 pi), and a sweep of more than one turn is drawn over its
    /// remainder. A POLYLINE that is a polyface mesh (flag 64) adds nothing
    /// and leaves "Polyface mesh skipped" in `Messages`.
    bool ReadLine(DxfPairQueue& pairs, DxfEntity& entity);
    bool ReadCircle(DxfPairQueue& pairs, DxfEntity& entity);
    bool ReadArc(DxfPairQueue& pairs, DxfEntity& entity);
    bool ReadEllipse(DxfPairQueue& pairs, DxfEntity& entity);
    bool ReadPoint(DxfPairQueue& pairs, DxfEntity& entity);
    /// POLYLINE (with its VERTEX entities; SEQEND stays in the queue) and
    /// LWPOLYLINE.
    bool ReadPolyline(DxfPairQueue& pairs, DxfEntity& entity);
    bool ReadSpline(DxfPairQueue& pairs, DxfEntity& entity);
    /// Block references are reported as not supported and add nothing.
    bool ReadInsert(DxfPairQueue& pairs, DxfEntity& entity);

private:
    void SkipTables(DxfPairQueue& pairs, bool& complete);
    size_t SkipToEndOfSection(DxfPairQueue& pairs, bool& complete);
    void Clear();

    std::vector<std::wstring> m_errors;
    std::vector<std::wstring> m_messages;
    std::vector<DxfEntity> m_blocks;
    std::vector<DxfEntity> m_layers;
    std::unordered_map<std::string, size_t> m_layerIndex;
    double m_tolerance = 0.001;
    double m_unitScale = 1.0;
    bool m_metric = false;
    bool m_unitsKnown = false;
    bool m_segmentCurves = false;
};
