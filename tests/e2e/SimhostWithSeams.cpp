// The simhost program with the write seams that the tests of what only a
// process shows turn on, each a flag before the subcommand:
//   simhost_with_seams [--hold-writes] [--hidden-names] SUBCOMMAND ARGS...
// As main does, it removes the temporaries on a signal.
#include <iostream>
#include <string_view>
#include <vector>

#include "simhost/cli/Program.h"
#include "simhost/image/Temporaries.h"

int main(int argc, char** argv) {
  simhost::image::RemoveTemporariesOnSignal();
  simhost::cli::ProcessChoices process;
  simhost::image::WriteSeams& seams = process.seams;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string_view arg = argv[first];
    if (arg == "--hold-writes")
      seams.hold_writes = true;
    else if (arg == "--hidden-names")
      seams.hidden_names = true;
    else
      break;
  }
  std::vector<const char*> args{"simhost"};
  args.insert(args.end(), argv + first, argv + argc);
  return simhost::cli::RunProgram(static_cast<int>(args.size()), args.data(), std::cin, std::cout,
                                  std::cerr, process);
}
