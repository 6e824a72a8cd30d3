// simhost: the simulated After Effects host, from the command line.
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "simhost/cli/MemoryReuse.h"
#include "simhost/cli/Program.h"
#include "simhost/cli/Terminal.h"
#include "simhost/image/Temporaries.h"

int main(int argc, char** argv) {
  simhost::image::RemoveTemporariesOnSignal();
#ifdef _WIN32
  // Images pass through standard input and output ("-") byte for byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  simhost::cli::ProcessChoices process;
  process.sequence_of_stills = simhost::cli::KeepFreedPixelMemoryForReuse;
  process.out_is_terminal = simhost::cli::IsTerminal(stdout);
  return simhost::cli::RunProgram(argc, argv, std::cin, std::cout, std::cerr, process);
}
