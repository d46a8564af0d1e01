#pragma once
/// The buffer-object entry points of OpenGL 1.5, which the system's GL
/// library need not export: looked up at run time through
/// glXGetProcAddressARB. Mesa hands out a non-null stub for any name, so
/// the lookup first asks the current context's version string whether
/// buffer objects exist at all.
///
/// Thread rules: needs a current GL context; the view's GUI thread.

#include <GL/gl.h>

#include <cstddef>

namespace tlGL {

struct BufferFunctions
{
    using BindBuffer = void (*)(GLenum target, GLuint buffer);
    using GenBuffers = void (*)(GLsizei n, GLuint* buffers);
    using BufferData = void (*)(GLenum target, std::ptrdiff_t size, const void* data, GLenum usage);
    using DeleteBuffers = void (*)(GLsizei n, const GLuint* buffers);
    using BufferSubData = void (*)(GLenum target, std::ptrdiff_t offset, std::ptrdiff_t size,
                                   const void* data);

    BindBuffer bindBuffer = nullptr;
    GenBuffers genBuffers = nullptr;
    BufferData bufferData = nullptr;
    DeleteBuffers deleteBuffers = nullptr;
    BufferSubData bufferSubData = nullptr;

    /// All five are there.
    bool AllFound() const { return bindBuffer && genBuffers && bufferData && deleteBuffers && bufferSubData; }
};

/// True when the version text ("4.5 (Compatibility Profile) Mesa ...",
/// "OpenGL ES 3.2 ...") names a version that has buffer objects (1.5 on).
/// Null or unreadable text gives false.
bool VersionHasBuffers(const char* version);

/// Fills `out` with "glBindBuffer", "glGenBuffers", "glBufferData",
/// "glDeleteBuffers" and "glBufferSubData" when the current context's
/// version has buffer objects, else clears it. Returns whether all five
/// were found. Without a current context: false.
bool LoadBufferFunctions(BufferFunctions& out);

} // namespace tlGL
