#pragma once
/// Text ids for objects that files and the user interface must find again
/// (geometries, edge polylines, operations, tools, regions, machines,
/// materials). Ids are opaque: store, copy and compare them whole.
///
/// Thread rules: every function may be called from any thread at the same
/// time; the only shared state is an atomic process-wide counter.

#include <string>

/// A new id: `prefix`, "-" and 36 characters of lowercase hexadecimal digits
/// grouped 8-4-4-4-12, taken from the SHA-256 digest of the prefix (with a
/// dash when not empty), the next value of the process-wide counter and the
/// current time in whole seconds. Every call advances the counter, so two
/// calls never give the same id. `prefix` must not be null.
std::string GenerateUid(const char* prefix);

/// The same as GenerateUid, for initialising id members in constructors.
std::string MakeUid(const char* prefix);

/// The reproducible id of `text` under `prefix`: the 64 lowercase hexadecimal
/// digits of the SHA-256 digest of the prefix, "-" when the prefix is not
/// empty, and the text. The same in every call and every run; neither
/// argument may be null.
std::string GenerateUidFrom(const char* prefix, const char* text);
