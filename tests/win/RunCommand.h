// Runs a shell command on the build machine and captures what it prints.
#pragma once

#include <string>

namespace kx::test {

struct CommandOutput {
  int status = -1;     // the exit status; -1 when the command did not run or end normally
  std::string output;  // stdout and stderr together
};

CommandOutput RunCommand(const std::string& command);

// A shell word that stands for `text` unchanged.
std::string ShellQuoted(const std::string& text);

}  // namespace kx::test
