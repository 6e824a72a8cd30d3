// What the program knows about the terminal it runs in: whether a stream is
// one, and how wide it is. The one place with the POSIX and Windows calls.
#pragma once

#include <cstddef>
#include <cstdio>

namespace simhost::cli {

inline constexpr std::size_t COLUMNS_WHEN_NOT_A_TERMINAL = 80;

bool IsTerminal(std::FILE* stream);

// The width of the terminal `stream` writes to; COLUMNS_WHEN_NOT_A_TERMINAL
// when it is not a terminal or the width is unknown.
std::size_t TerminalColumns(std::FILE* stream);

}  // namespace simhost::cli
