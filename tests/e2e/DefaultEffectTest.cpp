// Without --effect, simhost finds the module from its own folder: its build's
// when it runs from the build tree, else the one installed beside it, and
// says that --effect is required, and where it looked, when neither is there.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

// A copy of the program in `bin/` of a scratch folder, with modules placed
// as a build tree and an install would place them.
struct Layout {
  const char* name;
  bool build_module;      // ../Composite/Composite.so
  bool installed_module;  // ../lib/kx-composite/Composite.so
  int status;
  const char* found;  // the module info names, relative to the scratch folder
};

const Layout LAYOUTS[] = {
    {"BuildTree", true, false, 0, "Composite/Composite.so"},
    {"Installed", false, true, 0, "lib/kx-composite/Composite.so"},
    {"BuildTreeFirst", true, true, 0, "Composite/Composite.so"},
    {"Neither", false, false, 2, ""},
};

TEST(DefaultEffect, FoundFromTheProgramsFolder) {
  for (const Layout& layout : LAYOUTS) {
    SCOPED_TRACE(layout.name);
    Scratch scratch;
    fs::create_directories(scratch / "bin");
    fs::copy_file(SimhostProgram(), scratch / "bin/simhost");
    for (const auto& [wanted, where] : {std::pair{layout.build_module, "Composite"},
                                        std::pair{layout.installed_module, "lib/kx-composite"}}) {
      if (wanted) {
        fs::create_directories(scratch / where);
        fs::copy_file(EffectModule(), scratch / (std::string(where) + "/Composite.so"));
      }
    }
    const ProgramRun run = Shell(ShellQuoted(scratch / "bin/simhost") + " info");
    EXPECT_EQ(run.status, layout.status) << run.err;
    if (layout.status == 0) {
      EXPECT_NE(run.out.find("Module " + fs::canonical(scratch / layout.found).string() + "\n"),
                std::string::npos)
          << run.out;
    } else {
      const fs::path root = fs::canonical(scratch / "bin").parent_path();
      EXPECT_EQ(run.err, "simhost: --effect FILE is required: no module at " +
                             (root / "Composite/Composite.so").string() +
                             " (this program's build) nor " +
                             (root / "lib/kx-composite/Composite.so").string() +
                             " (where it is installed)\n");
    }
  }
}

TEST(DefaultEffect, TheBuildsOwnModuleFromTheBuildTree) {
  const ProgramRun run = Simhost({"modes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("    1  Copy                 0 (copy)"), std::string::npos) << run.out;
  const ProgramRun info = Simhost({"info"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Module " + fs::canonical(EffectModule()).string() + "\n"),
            std::string::npos)
      << info.out;
}

TEST(DefaultEffect, TheHelpSaysWhereItLooks) {
  for (const char* command : {"info", "modes", "render", "sheet"}) {
    SCOPED_TRACE(command);
    const ProgramRun run = Simhost({command, "--help"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string flat;
    for (char c : run.out)
      flat += c == '\n' ? ' ' : c;
    for (std::size_t at; (at = flat.find("  ")) != std::string::npos;)
      flat.erase(at, 1);
    EXPECT_NE(flat.find("without it, ../Composite/Composite.so from this program's folder (its "
                        "build), else ../lib/kx-composite/Composite.so (where it is installed)"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
}  // namespace e2e
