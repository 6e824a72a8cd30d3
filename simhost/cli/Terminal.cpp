/*
 * Asks the operating system for a stream's width, only after checking that the stream is a
 * terminal, and falls back to the fixed default when there is no usable answer.
 */
#include "simhost/cli/Terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace simhost::cli {

#ifdef _WIN32

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

std::size_t TerminalColumns(std::FILE* stream) {
  if (!IsTerminal(stream))
    return COLUMNS_WHEN_NOT_A_TERMINAL;
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle, &info))
    return COLUMNS_WHEN_NOT_A_TERMINAL;
  // Both window edges are inclusive: columns 0 to 79 make 79 - 0 + 1 = 80.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : COLUMNS_WHEN_NOT_A_TERMINAL;
}

#else

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

std::size_t TerminalColumns(std::FILE* stream) {
  winsize size{};
  // A query can succeed and still report 0 columns, which counts as unknown.
  if (!IsTerminal(stream) || ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return COLUMNS_WHEN_NOT_A_TERMINAL;
  return size.ws_col;
}

#endif

}  // namespace simhost::cli
