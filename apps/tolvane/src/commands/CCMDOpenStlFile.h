#pragma once
/// "open_stl_file": makes a binary or ASCII STL the document's part, from a
/// file or from the bytes of a binary STL in the arguments.
///
/// Arguments: "filename" (UTF-8 path; asked for when absent), "data" (the
/// raw bytes of a binary STL; wins over "filename"), "replace" (boolean true
/// keeps the job), "units" (exactly "mm" or "inch"; otherwise the user is
/// asked), "no_orient" (present: no orientation step). Reading runs on a
/// worker thread behind a busy box; a source that cannot be read leaves the
/// document unchanged and answers an error; one without a usable facet
/// changes nothing.
///
/// Thread rules: user-interface thread.

#include "tl/geometry/Bounds.h"

#include <array>
#include <cstdint>
#include <string>

/// The most facets a binary STL may announce.
constexpr uint32_t kStlFaceLimit = 10'000'000;

/// The two lines of the units question for a part whose vertices span
/// `size` (file numbers): how large it is, in the display unit, if the
/// numbers are millimetres (first) or inches (second).
std::array<std::string, 2> StlUnitChoices(const Point& size, bool displayMM);
