/*
 * Runs a command through popen, reads its output to the end and only then collects the exit
 * status; also quotes words for that shell.
 */
#include "tests/win/RunCommand.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>

namespace kx::test {
namespace {

struct PipeCloser {
  void operator()(std::FILE* pipe) const { pclose(pipe); }
};

}  // namespace

CommandOutput RunCommand(const std::string& command) {
  CommandOutput result;
  std::FILE* raw = popen((command + " 2>&1").c_str(), "r");
  if (raw == nullptr)
    return result;
  std::unique_ptr<std::FILE, PipeCloser> pipe(raw);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    result.output.append(buffer, n);
  }
  // Released first so that the deleter, there for an exception during reading, does not close the
  // pipe again.
  const int status = pclose(pipe.release());
  if (status != -1 && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  return result;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, given \' and
  // reopened: it's becomes 'it'\''s'.
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace kx::test
