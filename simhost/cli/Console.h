// Where a command of the program prints, and where its exit status goes:
// the process's streams in the program, string streams in a test.
#pragma once

#include <functional>
#include <istream>
#include <ostream>

#include "simhost/image/WriteOptions.h"

namespace simhost::cli {

struct Console {
  std::istream& in;  // for the images given as "-"
  std::ostream& out;
  std::ostream& err;
  int exit_code = 0;  // set by the subcommand that ran
  // The process's choices (ProcessChoices in Program.h).
  std::function<void()> sequence_of_stills;
  bool out_is_terminal = false;
  image::WriteSeams seams{};  // of every file the run writes
};

}  // namespace simhost::cli
