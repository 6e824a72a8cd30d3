// The Linux module's dynamic symbol table, as `nm -D --defined-only` shows
// it: the two entry points and nothing else, so that no symbol of the
// effect or of the standard library's templates can clash with the host's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

struct PipeCloser {
  void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// "address type name" for every defined dynamic symbol.
std::string DefinedDynamicSymbols(const std::string& module) {
  const std::string command = std::string(KX_NM) + " -D --defined-only '" + module + "' 2>&1";
  std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) return "cannot run " + command;
  std::string out;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    out.append(buffer, n);
  }
  return out;
}

TEST(LinuxModuleExports, AreExactlyTheTwoEntryPoints) {
  const std::string listing = DefinedDynamicSymbols(KX_LINUX_MODULE);
  std::set<std::string> functions;
  std::set<std::string> others;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    (type == "T" ? functions : others).insert(name.empty() ? line : name);
  }
  EXPECT_EQ(functions, (std::set<std::string>{"MainEntry", "PluginDataEntryFunction2"}))
      << listing;
  EXPECT_TRUE(others.empty()) << listing;
}

}  // namespace
