#pragma once
/// The toolpath output that writes G-code through a post processor.
///
/// It owns one `Post`, converts every coordinate, height, bound and rate from
/// the input unit (SetUnits; millimetres unless told otherwise) into the
/// post's unit, lets the post render each call and writes every non-empty
/// text to the output file, or to the output text when writing to memory.
/// Arcs go out through the post's arc templates when it has both, otherwise
/// as feed moves within the chord tolerance. A tool change is written only
/// when the tool changes, and only once the next move says where the next
/// cut starts: the post's tool-change template gets that X and Y, so the
/// tool goes there at the tool-change height and only then comes down.
/// Until then a height without X and Y (a retract, a move in Z) is held and
/// becomes the descent, and comments and rotary moves wait behind the
/// change; a move that starts cutting where the tool stands, the end of the
/// program or its spindle stop writes the change for where the tool stands.
/// A post whose tool change names no X and Y (outside its comments) leaves
/// the tool wherever its change did, at a height nobody knows: the tool
/// then first goes to the held height (the retract height when none) in a
/// move of its own, and the next move states both X and Y up there, level,
/// before anything comes down or cuts, even a cut that starts where the
/// tool stood before the change.
///
/// Sequence: LoadPost or ReadPostString; Open (a file) or Reset (memory
/// only); SetUnits; SetHomePosition; the setup output; Close, which writes
/// the post's END text and reports whether every byte reached the file.
///
/// Thread rules: used by one thread at a time (loaded on the GUI thread,
/// driven by a worker, closed on the GUI thread after the worker ended).

#include "camlib/paths/COutput.h"
#include "post/Post.h"
#include "tl/core/dimension.h"
#include "tl/core/file_utils.h"

#include <cstdio>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>

class CPostOutput : public COutput
{
public:
    /// `chordTolerance` bounds the deviation of the lines that replace an arc
    /// for a post without arc templates.
    explicit CPostOutput(Dimension chordTolerance);
    /// Drops a file still open, without writing END: a plain file is left as
    /// it was before Open.
    ~CPostOutput() override;
    CPostOutput(const CPostOutput&) = delete;
    CPostOutput& operator=(const CPostOutput&) = delete;

    void Retract() override;
    void Plunge(double z) override;
    void Rapid(const Point& target) override;
    void RapidXY(Point target) override;
    void RapidZ(double z) override;
    void Feed(Point target) override;
    void Arc(Point centre, Point start, Point end, bool ccw) override;
    void Rotate(double angleDeg) override;
    /// Writes even while closed (into the output text only).
    void SetSpindleSpeed(int32_t speed) override;
    bool SupportsRotary() override;
    void SetPlungeRate(double rate) override;
    void SetRapidRate(double rate) override;
    void SetFeedrate(double rate) override;
    void SetRetractHeight(double height) override;
    /// The last retract height, in the post's unit.
    double GetRetractHeight() override;
    bool SetTool(std::shared_ptr<CTool> tool) override;
    using COutput::Comment;
    bool Comment(const char* text) override;
    void SetBounds(Point minCorner, Point maxCorner) override;
    bool SetStock(CTransform programZero, std::shared_ptr<const CStock> stock) override;
    bool Begin() override;
    bool WantsHeader() override { return true; }

    /// Output into the output text only, with empty FILENAME and PATHNAME.
    virtual void Reset();
    /// Opens the G-code file: a plain file (new or existing) is written
    /// under a name of its own beside it and takes its place only in Close,
    /// so an existing program stays whole until the new one is complete; a
    /// device or pipe is written directly. Already open: only the remembered
    /// path changes. FILENAME and PATHNAME come from the path. False (errno
    /// set) when it cannot be opened.
    virtual bool Open(const std::wstring& path);
    /// Writes the post's END text and closes the file. False when any write
    /// since Open fell short or the file could not be flushed (a full disk):
    /// GetWriteError says why and the caller must report it; a plain file is
    /// then left as it was before Open, a device or pipe holds what was
    /// written.
    virtual bool Close();

    /// Reads a post file; true also marks the post loaded. A failure keeps
    /// the loaded mark as it was and leaves the reason in GetErrorText.
    bool LoadPost(const std::wstring& path);
    bool ReadPostString(const char* text);
    bool IsPostLoaded() const { return m_postLoaded; }
    /// DESCRIPTION and FILE_EXTENSION of the post, UTF-8.
    std::string GetDescription() const { return m_post.GetDescription(); }
    std::string GetFileExtension() const { return m_post.GetFileExtension(); }
    std::wstring GetErrorText() const { return m_post.GetError(); }
    /// Unit of incoming values: 0 inches, 1 millimetres.
    void SetUnits(int unit) { m_inputUnit = unit; }
    /// The home position XH, YH, ZH (input unit).
    void SetHomePosition(const Point& p);
    /// Writes a rendered text (a lone line feed is dropped); false while
    /// closed or when the file write fell short.
    bool Write(const std::string& text);
    /// As Write, whether open or not.
    bool WriteString(const std::string& text);

    bool IsOpen() const { return m_open; }
    /// True while the open file is a device or pipe written directly, which
    /// keeps whatever reached it.
    bool WritesInPlace() const { return m_file && !m_replacement.stream(); }
    const std::wstring& GetOutputPath() const { return m_outputPath; }
    /// Everything written since the last Reset, or while no file was open.
    /// Text that goes to a file is not kept in memory as well, so a program of
    /// any length costs no more memory than a short one.
    const std::string& GetOutputText() const { return m_outputText; }
    /// Empty while every write succeeded and every value was a number.
    const std::wstring& GetWriteError() const { return m_writeError; }
    Post& GetPost() { return m_post; }

private:
    double ToPost(double value) const;
    void RecordWriteError(int error);
    /// False, with the write error set, when any value is NaN or infinite.
    bool AllFinite(std::initializer_list<double> values);

    Post m_post;
    bool m_open = false;
    /// Closes or abandons the output file, if any.
    void DropFile();
    /// Writes the waiting tool change for a next cut at (x, y) (post unit)
    /// and what waited behind it; the held height stays for the caller.
    /// True when the post's change went over (x, y) by itself.
    bool WriteToolChange(double x, double y);
    /// After a change that did not go over the next cut: a move in Z alone
    /// to the held height (the retract height when none), or to `atLeast`
    /// when that is higher (post unit). Returns that height; nothing is
    /// held afterwards.
    double RiseAfterChange(double atLeast = -std::numeric_limits<double>::infinity());
    /// Writes the waiting tool change, if any, for a next cut where the tool
    /// stands, then the held descent. With `cutFollows` the tool ends over
    /// the cut's start at its height (the held one, else where it stood
    /// before the change); after a change that did not go over that place
    /// it first goes back over it up at the rise height.
    void WriteToolChangeHere(bool cutFollows);
    /// A new program: nothing waits.
    void ForgetWaiting();

    FILE* m_file = nullptr;
    /// Holds m_file while it writes a plain file.
    ReplacementFile m_replacement;
    double m_retractHeight = 0.0;
    bool m_postLoaded = false;
    int m_inputUnit = Dimension::MM;
    std::shared_ptr<CTool> m_tool;
    /// m_tool's change is not written yet.
    bool m_changeWaiting = false;
    /// The height asked for since (post unit), written as the descent.
    std::optional<double> m_heldZ;
    /// Comments and rotary moves rendered since, written after the change.
    std::string m_heldText;
    std::wstring m_outputPath;
    Dimension m_chordTolerance;
    std::string m_outputText;
    std::wstring m_writeError;
};
