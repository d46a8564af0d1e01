#pragma once
/// The files built into the program: dialog layouts and images under "img/"
/// and the sample files under "Sample Files/", made into one constant table
/// when the program is built (cmake/EmbedFiles.cmake). The table exists
/// before the program starts and never changes; any thread may read it.

#include <cstddef>
#include <span>
#include <string_view>

/// One embedded file. The name is the file's path below the resource folder
/// with forward slashes ("img/Drill.png", "Sample Files/fuzzydots.bmp").
/// Name and bytes are constants of the program: never freed or changed.
struct EmbeddedFile
{
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

/// Every record in table order: the "img/" records sorted by the bytes of
/// their names, then the sample files.
std::span<const EmbeddedFile> GetEmbeddedFiles();

/// The first record whose whole name equals `name` byte for byte
/// (case-sensitive, no folder or extension guessed); null when none does.
const EmbeddedFile* FindEmbeddedFile(std::string_view name);
