// simhost: the simulated After Effects host, from the command line.
#include <iostream>

#include "simhost/cli/Program.h"
#include "simhost/image/Temporaries.h"

int main(int argc, char** argv) {
  simhost::image::RemoveTemporariesOnSignal();
  return simhost::cli::RunProgram(argc, argv, std::cout, std::cerr);
}
