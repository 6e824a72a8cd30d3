// The `simhost` program as a function, for main and for tests that run a
// command in-process: the arguments in; the exit status, standard output and
// standard error out. It leaves the process's signals alone (main installs
// the handlers that remove temporary files).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "simhost/image/WriteOptions.h"

namespace simhost::cli {

// What only the process decides: main's, none in a test.
struct ProcessChoices {
  // Called before a sequence of still layers renders: the process's
  // allocator may keep freed pixel memory for the next frame.
  std::function<void()> sequence_of_stills;
  bool out_is_terminal = false;  // standard output is a terminal
  image::WriteSeams seams;       // a test program's; the program itself writes with none
};

// argv[0] is the program's name. Reads `in` only for an image given as "-";
// prints on `out` and `err` only (the help too); returns the exit status:
// 0, 1 when the effect fails, 2 for unusable input.
int RunProgram(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, const ProcessChoices& process = {});

struct ProgramRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// The same with the arguments after the program's name and `input` as
// standard input, the output kept.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace simhost::cli
