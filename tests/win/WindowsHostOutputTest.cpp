// The Windows build against the Linux build: simhost.exe under Wine, through
// Composite.aex, must report what the Linux simhost reports through
// Composite.so (registration, About, global setup, parameters, the host's
// checks). Both builds come from the same sources; any difference is the
// platform's (32-bit long, the loader, the runtime).
#include <gtest/gtest.h>

#include <string>

#include "tests/win/RunCommand.h"

namespace kx::test {
namespace {

// Without the first line, which names the module file, and with Windows'
// line ends made Linux ones.
std::string Report(std::string output) {
  for (std::size_t at; (at = output.find("\r\n")) != std::string::npos;)
    output.erase(at, 1);
  const std::size_t first_line_end = output.find('\n');
  return first_line_end == std::string::npos ? output : output.substr(first_line_end + 1);
}

TEST(WindowsBuildUnderWine, InfoMatchesTheLinuxBuild) {
  const CommandOutput linux_info =
      RunCommand(ShellQuoted(KX_LINUX_SIMHOST) + " info --effect " + ShellQuoted(KX_LINUX_MODULE));
  const CommandOutput windows_info = RunCommand(
      ShellQuoted(KX_WINE_SH) + " run " + ShellQuoted(KX_WINE_PREFIX) + " " +
      ShellQuoted(KX_WINDOWS_SIMHOST) + " info --effect " + ShellQuoted(KX_WINDOWS_MODULE));
  ASSERT_EQ(linux_info.status, 0) << linux_info.output;
  ASSERT_EQ(windows_info.status, 0) << windows_info.output;
  EXPECT_EQ(Report(windows_info.output), Report(linux_info.output));
}

}  // namespace
}  // namespace kx::test
