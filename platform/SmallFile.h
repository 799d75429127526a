// Reading a whole small file (settings, texts) within a limit.
//
// A folder, a device, a pipe (opened without waiting for a writer) or a
// file past the limit is refused without reading it, so an endless or huge
// file costs nothing. Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace plat
{

enum class SmallFile
{
    kRead,
    kMissing,
    kRefused,
};

// A regular file of at most maxBytes, through the path resolver. On refusal
// *why (when given) says why, in words that follow the file's name ("does
// not exist", "is a folder", "is not a regular file", "holds 20971520 bytes,
// more than the 4194304 a file of its kind may", or the system's reason).
SmallFile ReadSmallFile(const char* path, std::size_t maxBytes, std::string* bytes, std::string* why);

} // namespace plat
