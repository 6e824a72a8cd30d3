// The `simhost` program as a function, for main and for tests that run a
// command in-process: the arguments in; the exit status, standard output and
// standard error out. It leaves the process's signals alone (main installs
// the handlers that remove temporary files).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "simhost/image/WriteOptions.h"

namespace simhost::cli {

// argv[0] is the program's name. Reads `in` only for an image given as "-";
// prints on `out` and `err` only (the help too); returns the exit status:
// 0, 1 when the effect fails, 2 for unusable input. `seams` are a test
// program's; the program itself writes with none.
int RunProgram(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, const image::WriteSeams& seams = {});

struct ProgramRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// The same with the arguments after the program's name and `input` as
// standard input, the output kept.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace simhost::cli
