#pragma once
/// Hints to the operating system about large buffers.

#include <cstddef>

namespace tl {

/// Asks the system to back the buffer [data, data + bytes) with large pages
/// where it can (on Linux: transparent huge pages for the whole 2 MiB blocks
/// inside the buffer). Call it on a freshly reserved buffer of many megabytes
/// before filling it: the first touch then costs one page fault per 2 MiB
/// instead of one per 4 KiB, which on some machines is most of the time of
/// loading a large mesh. Only a hint: contents and results never change;
/// buffers under 4 MiB, other systems and a refusal are ignored. The memory
/// stays the caller's. Any thread.
void AdviseLargePages(const void* data, std::size_t bytes);

} // namespace tl
