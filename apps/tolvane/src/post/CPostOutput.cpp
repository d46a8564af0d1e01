#include "post/CPostOutput.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/file_utils.h"
#include "tl/core/log.h"
#include "tl/core/str.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

CPostOutput::CPostOutput(Dimension chordTolerance) : m_chordTolerance(chordTolerance) {}

CPostOutput::~CPostOutput()
{
    DropFile();
}

void CPostOutput::DropFile()
{
    if (m_file && !m_replacement.stream()) std::fclose(m_file);
    m_replacement.abandon();
    m_file = nullptr;
}

double CPostOutput::ToPost(double value) const
{
    return Dimension::Convert(value, static_cast<Dimension::Units>(m_inputUnit),
                              static_cast<Dimension::Units>(m_post.GetUnits()));
}

bool CPostOutput::LoadPost(const std::wstring& path)
{
    if (!m_post.ReadFile(path)) return false;
    m_postLoaded = true;
    return true;
}

bool CPostOutput::ReadPostString(const char* text)
{
    if (!m_post.ReadString(text)) return false;
    m_postLoaded = true;
    return true;
}

void CPostOutput::SetHomePosition(const Point& p)
{
    m_post.SetHome(ToPost(p.x), ToPost(p.y), ToPost(p.z));
}

void CPostOutput::RecordWriteError(int error)
{
    if (!m_writeError.empty()) return;
    m_writeError = fmt::format(L"Could not write the G-code file \"{}\": {}", m_outputPath,
                               toWide(std::strerror(error)));
    logError(m_writeError);
}

bool CPostOutput::AllFinite(std::initializer_list<double> values)
{
    if (std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) return true;
    // "nan" or "inf" in a program would make a control stop, or worse, guess;
    // the file is left incomplete and the caller reports it.
    if (m_writeError.empty()) {
        m_writeError = fmt::format(L"The toolpath holds a value that is not a number; the G-code file \"{}\" "
                                   L"is incomplete",
                                   m_outputPath);
        logError(m_writeError);
    }
    return false;
}

bool CPostOutput::WriteString(const std::string& text)
{
    if (text.empty() || text == "\n") return true;
    if (!m_file) {
        m_outputText += text;
        return true;
    }
    // After the first failure the file is incomplete anyway; further writes
    // would only repeat the error for every line.
    if (!m_writeError.empty()) return false;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        RecordWriteError(errno);
        return false;
    }
    return true;
}

bool CPostOutput::Write(const std::string& text)
{
    if (!m_open) return false;
    return WriteString(text);
}

bool CPostOutput::WriteToolChange(double x, double y)
{
    m_changeWaiting = false;
    Write(m_post.ToolChange(*m_tool, x, y));
    Write(m_heldText);
    m_heldText.clear();
    return m_post.ToolChangeGoesOverNextCut();
}

double CPostOutput::RiseAfterChange(double atLeast)
{
    // Folded into the move to the next cut, this height would make that move
    // come down on a slant from wherever the change left the tool.
    const double level = std::max(m_heldZ.value_or(m_retractHeight), atLeast);
    m_heldZ.reset();
    Write(m_post.HeightMove(level));
    return level;
}

void CPostOutput::WriteToolChangeHere(bool cutFollows)
{
    if (!m_changeWaiting) return;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    m_post.GetVariableValue("X", x);
    m_post.GetVariableValue("Y", y);
    m_post.GetVariableValue("Z", z);
    // The cut starts where the program last put the tool: at the height
    // asked for since, or where it stood before the change.
    const double start = m_heldZ.value_or(z);
    if (WriteToolChange(x, y)) {
        if (m_heldZ || cutFollows) Write(m_post.RapidMove(x, y, start));
        m_heldZ.reset();
        return;
    }
    if (!cutFollows) {
        RiseAfterChange();
        return;
    }
    // The changer may have moved the machine: the tool goes back over the
    // cut's start up at the rise height and comes straight down to it.
    const double level = RiseAfterChange(start);
    Write(m_post.RapidMove(x, y, level));
    if (start < level) Write(m_post.RapidMove(x, y, start));
}

void CPostOutput::ForgetWaiting()
{
    m_changeWaiting = false;
    m_heldZ.reset();
    m_heldText.clear();
}

void CPostOutput::Retract()
{
    if (!m_open) return;
    if (m_changeWaiting) {
        m_heldZ = m_retractHeight;
        return;
    }
    Write(m_post.RetractMove());
}

void CPostOutput::Plunge(double z)
{
    if (!m_open || !AllFinite({z})) return;
    WriteToolChangeHere(true);
    Write(m_post.PlungeMove(ToPost(z)));
}

void CPostOutput::Rapid(const Point& target)
{
    if (!m_open || !AllFinite({target.x, target.y, target.z})) return;
    const double x = ToPost(target.x);
    const double y = ToPost(target.y);
    const double z = ToPost(target.z);
    if (m_changeWaiting) {
        if (WriteToolChange(x, y)) {
            // The move itself comes straight down from above its start.
            m_heldZ.reset();
        } else {
            const double level = RiseAfterChange(z);
            if (level != z) Write(m_post.RapidMove(x, y, level));
        }
    }
    Write(m_post.RapidMove(x, y, z));
}

void CPostOutput::RapidXY(Point target)
{
    if (!m_open || !AllFinite({target.x, target.y})) return;
    const double x = ToPost(target.x);
    const double y = ToPost(target.y);
    double z = 0.0;
    m_post.GetVariableValue("Z", z);
    if (m_changeWaiting) {
        if (WriteToolChange(x, y)) {
            if (m_heldZ) z = *m_heldZ;
            m_heldZ.reset();
        } else {
            z = RiseAfterChange();
        }
    }
    Write(m_post.RapidMove(x, y, z));
}

void CPostOutput::RapidZ(double z)
{
    if (!m_open || !AllFinite({z})) return;
    if (m_changeWaiting) {
        m_heldZ = ToPost(z);
        return;
    }
    double x = 0.0;
    double y = 0.0;
    m_post.GetVariableValue("X", x);
    m_post.GetVariableValue("Y", y);
    Write(m_post.RapidMove(x, y, ToPost(z)));
}

void CPostOutput::Feed(Point target)
{
    if (!m_open || !AllFinite({target.x, target.y, target.z})) return;
    WriteToolChangeHere(true);
    Write(m_post.FeedMove(ToPost(target.x), ToPost(target.y), ToPost(target.z)));
}

void CPostOutput::Arc(Point centre, Point start, Point end, bool ccw)
{
    if (!m_open || !AllFinite({centre.x, centre.y, start.x, start.y, end.x, end.y, end.z})) return;
    WriteToolChangeHere(true);
    if (m_post.SupportsArcs()) {
        const double i = ToPost(centre.x - start.x);
        const double j = ToPost(centre.y - start.y);
        const double x = ToPost(end.x);
        const double y = ToPost(end.y);
        Write(ccw ? m_post.CCWArcMove(x, y, i, j) : m_post.CWArcMove(x, y, i, j));
        return;
    }
    LinearizeArc(centre, start, end, ccw, m_chordTolerance.Get(m_inputUnit == Dimension::MM));
}

void CPostOutput::Rotate(double angleDeg)
{
    if (!m_open || !AllFinite({angleDeg})) return;
    // Turning the part while the tool is up above the next cut is safe.
    if (m_changeWaiting)
        m_heldText += m_post.RotaryMove(angleDeg);
    else
        Write(m_post.RotaryMove(angleDeg));
}

void CPostOutput::SetSpindleSpeed(int32_t speed)
{
    WriteToolChangeHere(false);
    WriteString(m_post.ChangeRPM(speed));
}

bool CPostOutput::SupportsRotary()
{
    return m_open && m_post.SupportsRotary();
}

void CPostOutput::SetPlungeRate(double rate)
{
    if (AllFinite({rate})) m_post.SetPlungeRate(ToPost(rate));
}

void CPostOutput::SetRapidRate(double rate)
{
    if (AllFinite({rate})) m_post.SetRapidRate(ToPost(rate));
}

void CPostOutput::SetFeedrate(double rate)
{
    if (AllFinite({rate})) m_post.SetFeedRate(ToPost(rate));
}

void CPostOutput::SetRetractHeight(double height)
{
    m_retractHeight = ToPost(height);
    m_post.SetRetractZ(m_retractHeight);
}

double CPostOutput::GetRetractHeight()
{
    return m_retractHeight;
}

bool CPostOutput::SetTool(std::shared_ptr<CTool> tool)
{
    if (!m_open || !tool) return false;
    if (tool == m_tool) return true;
    if (m_tool && m_tool->Equals(*tool) && m_tool->GetRPM() == tool->GetRPM()) return true;
    // A change still waiting had no move: this one takes its place.
    m_tool = std::move(tool);
    m_changeWaiting = true;
    return true;
}

bool CPostOutput::Comment(const char* text)
{
    if (!m_open) return false;
    if (m_changeWaiting)
        m_heldText += m_post.Comment(text ? text : "");
    else
        Write(m_post.Comment(text ? text : ""));
    return true;
}

void CPostOutput::SetBounds(Point minCorner, Point maxCorner)
{
    m_post.SetBounds(ToPost(minCorner.x), ToPost(minCorner.y), ToPost(minCorner.z), ToPost(maxCorner.x),
                     ToPost(maxCorner.y), ToPost(maxCorner.z));
}

bool CPostOutput::SetStock(CTransform programZero, std::shared_ptr<const CStock> stock)
{
    if (!stock) return true;
    if (programZero.IsIdentity()) {
        m_post.SetStockText(stock->GetCLRecord(programZero, m_inputUnit, m_post.GetUnits()));
    } else {
        const CRectStock box(stock->GetBounds(programZero));
        m_post.SetStockText(box.GetCLRecord(CTransform(), m_inputUnit, m_post.GetUnits()));
    }
    return true;
}

bool CPostOutput::Begin()
{
    if (!m_open) return false;
    Write(m_post.StartText());
    return true;
}

void CPostOutput::Reset()
{
    DropFile();
    ForgetWaiting();
    m_open = true;
    m_post.SetFileName(L"");
    m_post.SetPathName(L"");
    m_outputPath.clear();
    m_outputText.clear();
    m_writeError.clear();
}

bool CPostOutput::Open(const std::wstring& path)
{
    if (m_open) {
        m_outputPath = path;
        return true;
    }
    m_outputText.clear();
    m_writeError.clear();
    ForgetWaiting();
    // A plain file is replaced only by a complete program; a device or a
    // pipe the user chose is written to as it is.
    std::error_code error;
    const std::filesystem::path target(path);
    if (std::filesystem::exists(target, error) && !std::filesystem::is_regular_file(target, error)) {
        m_file = openFile(path, "w");
    } else if (m_replacement.open(path)) {
        m_file = m_replacement.stream();
    }
    if (!m_file) return false;
    // Large blocks keep a million-line program from costing a system call
    // per line.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
    m_open = true;
    const size_t slash = path.rfind(L'/');
    const size_t split = slash == std::wstring::npos ? 0 : slash + 1;
    m_post.SetPathName(path.substr(0, split));
    m_post.SetFileName(path.substr(split));
    m_outputPath = path;
    return true;
}

bool CPostOutput::Close()
{
    if (m_open) {
        WriteToolChangeHere(false);
        Write(m_post.EndText());
    }
    if (m_replacement.stream()) {
        // Buffered bytes meet a full disk only here. A program that fell
        // short never takes the old one's place.
        if (!m_writeError.empty())
            m_replacement.abandon();
        else if (!m_replacement.commit())
            RecordWriteError(errno);
        m_file = nullptr;
    } else if (m_file) {
        if (std::fflush(m_file) != 0) RecordWriteError(errno);
        if (std::fclose(m_file) != 0) RecordWriteError(errno);
        m_file = nullptr;
    }
    m_open = false;
    return m_writeError.empty();
}
