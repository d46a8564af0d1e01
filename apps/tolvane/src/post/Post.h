#pragma once
/// A post processor: the G-code dialect of one machine control, read from a
/// "*.con" text file of KEY=VALUE lines, and the renderer that turns moves
/// into text through its templates.
///
/// Templates reference variables in square brackets: [X] inserts X's text
/// under the modal rule, [X|@] renders X's last value again with force. The
/// rendering state (last kind of move, rates, line number, per-tool texts)
/// carries over from call to call until the next read.
///
/// Values given to the renderer are in the post's unit (GetUnits); angles in
/// degrees. Every rendering operation returns the post's output text, valid
/// until the next operation.
///
/// Thread rules: a post is read and rendered by one thread at a time.

#include "post/PostVar.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class CTool;

class Post
{
public:
    /// Kinds of the last rendered move, which select the FIRST_ templates and
    /// decide when the rate is written again.
    enum MoveKind : int
    {
        kNone = 0,
        kRapid = 1,
        kFeed = 2,
        kRetract = 3,
        kPlunge = 4,
        kCWArc = 5,
        kCCWArc = 6,
    };

    /// The default state of SetDefaults.
    Post();
    Post(const Post&) = delete;
    Post& operator=(const Post&) = delete;

    /// Resets the definition to that of an empty file: the 28 built-in
    /// variables, empty templates (the spindle-speed template "[S]\n"), line
    /// numbers from 10 in steps of 2, no comments, millimetres.
    void SetDefaults();
    /// Reads a post file; false with GetError holding the reason. Texts and
    /// settings read before an error stay.
    bool ReadFile(const std::wstring& path);
    /// Reads a definition held in memory, lines split at '\n'.
    bool ReadString(const char* text);
    std::wstring GetError() const { return m_error; }
    std::string GetDescription() const { return m_description; }
    std::string GetFileExtension() const { return m_fileExtension; }
    /// 0 inches, 1 millimetres.
    int GetUnits() const { return m_unit; }
    bool SupportsRotary() const { return m_rotaryAxis; }
    /// Both CW_ARC_MOVE and CCW_ARC_MOVE are defined.
    bool SupportsArcs() const { return !m_cwArc.empty() && !m_ccwArc.empty(); }
    bool HasVariable(const std::string& name) const { return m_variables.count(name) != 0; }
    /// The variable's last value (post unit); false, `value` unchanged, when
    /// there is no such variable.
    bool GetVariableValue(const std::string& name, double& value) const;

    /// DESCRIPTION, FILE_EXTENSION and the WARNING lines of a file, read
    /// without loading it. The value must stand in double quotes; it ends at
    /// the first closing quote. Description and extension: false when the
    /// file cannot be opened or holds no such line. Warnings: every value
    /// followed by "\n", in file order; empty when none.
    static bool ReadDescription(const std::wstring& path, std::string& description);
    static bool ReadFileExtension(const std::wstring& path, std::string& extension);
    static std::string ReadWarning(const std::wstring& path);

    /// The start-up check of the variable parser; a failed check stops the
    /// program with an assertion. Returns true.
    static bool SelfTest();

    // Rendering. Moves render their values without force, so an unchanged
    // modal value contributes nothing; feed moves, rotary moves and arcs
    // whose values all come out empty produce no text.
    const std::string& StartText();
    const std::string& EndText();
    const std::string& RapidMove(double x, double y, double z);
    const std::string& FeedMove(double x, double y, double z);
    const std::string& PlungeMove(double z);
    /// A move to the retract height in Z.
    const std::string& RetractMove();
    /// A move in Z alone to `z` whose height is written even when it equals
    /// the last one: after a tool change the tool may stand at any height.
    /// Through the same template as RetractMove; modal X and Y are written
    /// only when the template forces them.
    const std::string& HeightMove(double z);
    const std::string& RotaryMove(double angleDeg);
    /// Arcs from the current point to (x, y); i and j are the centre minus
    /// the start point.
    const std::string& CWArcMove(double x, double y, double i, double j);
    const std::string& CCWArcMove(double x, double y, double i, double j);
    /// Tool number, spindle speed, description and cutter record of `tool`.
    /// While the template is expanded X and Y hold the start of the next cut
    /// (`nextX`, `nextY`), so that it can go there at the tool-change height
    /// before the tool comes down; afterwards they hold what they held
    /// before, so the next move states them just as it would without the
    /// change. After a change the height is unknown: the next move that
    /// renders Z writes it, even where it equals the last one. After a change
    /// that does not go over the next cut, X and Y are unknown as well: the
    /// next rapid, feed or arc writes both.
    const std::string& ToolChange(const CTool& tool, double nextX, double nextY);
    /// The tool-change template names both X and Y outside its comments, so
    /// a change goes over the next cut by itself; otherwise it leaves the
    /// tool wherever the change did.
    bool ToolChangeGoesOverNextCut() const;
    /// Renders S and restarts the line numbering.
    const std::string& ChangeRPM(int rpm);
    /// The comment between the post's delimiters; empty when the post has
    /// none. Variable references in `text` are expanded.
    const std::string& Comment(const std::string& text);
    /// Rates (post unit per minute); each empties the output text. Feed and
    /// plunge rate changes make the next move repeat F and use its FIRST_
    /// template.
    const std::string& SetFeedRate(double rate);
    const std::string& SetPlungeRate(double rate);
    const std::string& SetRapidRate(double rate);
    void SetRetractZ(double z);
    void SetHome(double x, double y, double z);
    void SetBounds(double xmin, double ymin, double zmin, double xmax, double ymax, double zmax);
    void SetStockSize(double x, double y, double z);
    /// The CUTVIEWERSTOCK text.
    void SetStockText(const std::string& text) { m_stockRecord = text; }
    /// FILENAME and PATHNAME: inserted with every character outside printable
    /// ASCII, and every character of the comment delimiters, replaced by '_',
    /// so that a name can neither break a line nor close a comment.
    void SetFileName(const std::wstring& name) { m_fileName = name; }
    void SetPathName(const std::wstring& name) { m_pathName = name; }

    /// Expands the variable references of `text` in place: plain ones left to
    /// right, then forced ones. False when number variables were referenced
    /// and all of them came out empty, or a reference names no variable
    /// (expansion stops there).
    bool Substitute(std::string& text);
    /// The line-number text for the next [N] reference.
    std::string NextLineNumber();

private:
    bool ReadLines(const std::string& text, bool commentBeforeTrim);
    bool ReadLine(std::string line, bool commentBeforeTrim);
    bool DefineVariable(const std::string& definition);
    /// A number variable by its index in the list of reference names.
    PostVar& Var(int id) { return *m_refVars[static_cast<size_t>(id)]; }
    const std::string& Render(const std::string& templ, bool emptyWhenNothing);
    /// Z forced to `z`, rendered through the retract template, or through
    /// the template a rapid would take when the post has none.
    const std::string& ZMove(double z);
    /// The template of the first move of a run of rapids.
    const std::string& FirstOfRun() const;
    /// F forced unless the last move was of this kind; the FIRST_ template
    /// then when it is defined.
    const std::string& CuttingMove(int kind, const std::string& first, const std::string& next);
    /// Without force, unless a tool change left them unknown.
    void RenderXY(double x, double y);
    void RenderZ(double z);
    void RenderArc(double x, double y, double i, double j);
    std::string FileText(const std::wstring& text) const;

    int m_lastMove = kNone;
    std::wstring m_error;
    std::string m_startText;
    std::string m_endText;
    std::string m_output;
    bool m_rotaryAxis = false;
    bool m_toolSeen = false;
    /// A tool change left the tool at an X and Y, or a height, nobody knows.
    bool m_xyUnknown = false;
    bool m_zUnknown = false;
    std::string m_toolRecord;
    std::string m_toolDescription;
    int m_lineStart = 10;
    int m_lineIncrement = 2;
    int m_lineMaximum = 999999;
    int m_lineCount = -1;
    std::map<std::string, PostVar> m_variables;
    std::string m_toolChange;
    std::string m_firstFeed;
    std::string m_feed;
    std::string m_rapid;
    std::string m_firstRapid;
    std::string m_retract;
    std::string m_changeRPM;
    std::string m_firstCWArc;
    std::string m_cwArc;
    std::string m_firstCCWArc;
    std::string m_ccwArc;
    std::string m_commentStart;
    std::string m_commentEnd;
    bool m_commentsOn = false;
    std::string m_stockRecord;
    std::string m_description;
    std::string m_fileExtension;
    std::wstring m_fileName;
    std::wstring m_pathName;
    double m_feedRate = 0.0;
    double m_plungeRate = 0.0;
    double m_rapidRate = 0.0;
    int m_unit = 1;

    // Rendering works on these, so that a move looks no name up and
    // allocates nothing once the buffers have grown.
    struct Ref
    {
        size_t begin = 0;
        size_t end = 0;
        int id = 0;
        bool forced = false;
        bool done = false;
        std::string value;
    };
    std::array<PostVar*, 28> m_refVars{};
    std::vector<Ref> m_refs;
    std::string m_scratch;
};
