/*
 * Decides from the version text whether buffer objects exist, then resolves their entry points by
 * name into the caller's struct. A GL context must be current, since both the version query and
 * the result depend on it.
 */
#include "view/GLFunctions.h"

#include <GL/glx.h>

#include <cstdlib>
#include <cstring>

namespace tlGL {

namespace {

template <typename F>
F Lookup(const char* name)
{
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

bool VersionHasBuffers(const char* version)
{
    if (!version) return false;
    // ES versions count separately: "OpenGL ES 3.2" parses as 3 and passes, while desktop "1.4"
    // fails below.
    const char* es = "OpenGL ES ";
    if (std::strncmp(version, es, std::strlen(es)) == 0) return std::atoi(version + std::strlen(es)) >= 2;
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    if (end == version || *end != '.') return false;
    const char* minorText = end + 1;
    const long minor = std::strtol(minorText, &end, 10);
    if (end == minorText) return false;
    return major > 1 || (major == 1 && minor >= 5);
}

bool LoadBufferFunctions(BufferFunctions& out)
{
    // Cleared first, so an early return leaves five null pointers.
    out = BufferFunctions();
    if (!VersionHasBuffers(reinterpret_cast<const char*>(glGetString(GL_VERSION)))) return false;
    out.bindBuffer = Lookup<BufferFunctions::BindBuffer>("glBindBuffer");
    out.genBuffers = Lookup<BufferFunctions::GenBuffers>("glGenBuffers");
    out.bufferData = Lookup<BufferFunctions::BufferData>("glBufferData");
    out.deleteBuffers = Lookup<BufferFunctions::DeleteBuffers>("glDeleteBuffers");
    out.bufferSubData = Lookup<BufferFunctions::BufferSubData>("glBufferSubData");
    return out.AllFound();
}

} // namespace tlGL
