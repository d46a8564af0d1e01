#pragma once
/// Writers that stream a triangle mesh to a file one triangle at a time:
/// binary STL (`tl::STLWriter`) and an ASCII DXF of 3-D faces
/// (`tl::DXFWriter`), picked by extension with `tl::CreateFileWriter3d`.
///
/// Use: `Open`, `AddTriangle` once per triangle, then `Close` (or destroy the
/// writer, which completes the file through its own `Close`). A writer owns
/// its file and can be opened again after `Close`. Coordinates are written
/// in the caller's unit and frame; numbers in text never follow the process
/// locale. A writer belongs to one thread at a time.

#include "tl/geometry/Point.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tl {

class FileWriter3d
{
public:
    virtual ~FileWriter3d() = default;
    /// Closes a file that is still open, then creates or truncates `path`.
    /// False, leaving the writer closed, when it cannot be opened.
    virtual bool Open(const std::wstring& path) = 0;
    virtual bool IsOpen() const = 0;
    /// Writes one triangle: three corners and its normal. False, writing
    /// nothing, when no file is open; false also when the write failed.
    virtual bool AddTriangle(const Point& first, const Point& second, const Point& third,
                             const Point& normal) = 0;
    /// Completes and closes the file. False when no file was open, or when
    /// any write since `Open` (or the close itself) failed, so an incomplete
    /// file is never reported as written.
    virtual bool Close() = 0;
};

/// Binary STL: an 80-byte header beginning "Tolvane Solid" (the rest zero),
/// the facet count, then 50 bytes per facet (normal, three corners as
/// little-endian floats, two zero bytes).
class STLWriter : public FileWriter3d
{
public:
    STLWriter() = default;
    ~STLWriter() override;
    STLWriter(const STLWriter&) = delete;
    STLWriter& operator=(const STLWriter&) = delete;

    bool Open(const std::wstring& path) override;
    bool IsOpen() const override { return m_file != nullptr; }
    bool AddTriangle(const Point& first, const Point& second, const Point& third,
                     const Point& normal) override;
    bool Close() override;

private:
    std::FILE* m_file = nullptr;
    int32_t m_facetCount = 0;
    bool m_writeFailed = false;
};

/// ASCII DXF of "3DFACE" entities on layer "2", lines ended by CR LF,
/// coordinates with six decimals; the normal is not written.
class DXFWriter : public FileWriter3d
{
public:
    DXFWriter() = default;
    ~DXFWriter() override;
    DXFWriter(const DXFWriter&) = delete;
    DXFWriter& operator=(const DXFWriter&) = delete;

    bool Open(const std::wstring& path) override;
    bool IsOpen() const override { return m_file != nullptr; }
    bool AddTriangle(const Point& first, const Point& second, const Point& third,
                     const Point& normal) override;
    bool Close() override;

private:
    std::FILE* m_file = nullptr;
    bool m_writeFailed = false;
};

/// A new, unopened writer for the extension of `path` (surrounding white
/// space ignored, case ignored): ".stl" or ".dxf". Empty for a path of fewer
/// than 4 characters, without an extension, or with any other extension.
std::shared_ptr<FileWriter3d> CreateFileWriter3d(const std::wstring& path);

} // namespace tl
