// Why a run of `simhost render` or `simhost sheet` stopped: the line to print
// on stderr and the program's exit status. The one place where the
// library's settings become the program's flags.
#pragma once

#include <ostream>
#include <string>

#include "simhost/Error.h"

namespace simhost::cli {

inline constexpr int EXIT_BAD_INPUT = 2;      // a flag, a file or the module cannot be used
inline constexpr int EXIT_EFFECT_FAILED = 1;  // the effect returned an error or misused the host

struct Failure {
  int status = EXIT_BAD_INPUT;
  std::string message;  // one line, without "simhost: "
};

// The flag that gives `setting`: "--frame-range".
std::string FlagOf(Setting setting);
// A library's text with each setting it mentions spelt as its flag.
std::string Spelt(const std::string& text);
// The library's error as the program says it: its message after the flag
// of the setting it names, and the status of its kind.
Failure FailureOf(const Error& error);

// Prints the line on `err`; returns the status.
inline int Report(const Failure& failure, std::ostream& err) {
  err << "simhost: " << failure.message << "\n";
  return failure.status;
}

}  // namespace simhost::cli
