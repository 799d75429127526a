// How messages show what came from outside the program.
//
// Bytes taken from a file (a damaged line, a wrong magic, a key name) go
// into a message through EscapeForLog: printable ASCII and the code page's
// signs (1251: every byte from 0x80 but its one unused 0x98, the Cyrillic
// alphabet, dashes, quotes, the numero sign) as they are, '\' and '"'
// with a backslash before them, every other byte as \xNN, cut to `limit`
// bytes of input with "..." after it. A damaged file holds control
// characters and stray bytes that must never reach the log raw.
//
// Paths: the engine joins the working directory, which the platform gives
// with '/', to its own data paths, written with '\'. The logs show such a
// path as it was joined ("/home/x/game\Data\a.tm"): the engine's resolver
// takes both as separators, so it names the file that was opened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat
{
struct SystemTime;
}

std::string EscapeForLog(std::string_view bytes, std::size_t limit = 64);

// A message as the logs take it: printable ASCII, tab, line feed and the
// code page's letters as they are (a path keeps its backslashes), every
// other byte as \xNN. The last guard for a name that came from a damaged
// file and was printed without EscapeForLog.
std::string EscapeRawBytes(std::string_view text);

// The start of an error line: the local time as day-month-year
// hour:minute:second:millisecond, each number right-aligned in its width
// (2-2-4 2:2:2:3) with blanks, and a blank after it:
// " 5- 3-2004  9: 7: 3: 45 ".
std::string FormatErrorTime(const plat::SystemTime& time);
