#include "controller/EmbeddedFiles.h"

namespace tl::embedded {
// Defined in the source generated at build time.
extern const EmbeddedFile kTable[];
extern const std::size_t kTableSize;
} // namespace tl::embedded

std::span<const EmbeddedFile> GetEmbeddedFiles()
{
    return {tl::embedded::kTable, tl::embedded::kTableSize};
}

const EmbeddedFile* FindEmbeddedFile(std::string_view name)
{
    for (const EmbeddedFile& file : GetEmbeddedFiles())
        if (name == file.name) return &file;
    return nullptr;
}
