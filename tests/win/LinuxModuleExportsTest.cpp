// The Linux module's dynamic symbol table, as `nm -D --defined-only` shows
// it: the two entry points and nothing else, so that no symbol of the
// effect or of the standard library's templates can clash with the host's.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/win/RunCommand.h"

namespace kx::test {
namespace {

TEST(LinuxModuleExports, AreExactlyTheTwoEntryPoints) {
  const CommandOutput nm =
      RunCommand(ShellQuoted(KX_NM) + " -D --defined-only " + ShellQuoted(KX_LINUX_MODULE));
  ASSERT_EQ(nm.status, 0) << nm.output;
  std::set<std::string> functions;
  std::set<std::string> others;
  std::istringstream lines(nm.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    (type == "T" ? functions : others).insert(name.empty() ? line : name);
  }
  EXPECT_EQ(functions, (std::set<std::string>{"MainEntry", "PluginDataEntryFunction2"}))
      << nm.output;
  EXPECT_TRUE(others.empty()) << nm.output;
}

}  // namespace
}  // namespace kx::test
