// The --effect option of every subcommand. Without it, simhost uses the
// module of its own build when it runs from its build tree, else the module
// installed beside it (`cmake --install`): both found from the program's own
// folder, never from the current one.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace simhost::cli {

// Adds --effect, filling `effect` with the module found as above; required
// only when neither is there. `what` begins the option's help.
CLI::Option* AddEffectOption(CLI::App& command, std::string& effect, const std::string& what);

// The module simhost uses without --effect: the path of the first of the two
// places that holds one, or empty.
std::string DefaultEffect();

// Where the program looked for it, for the message when neither holds one:
// "no module at /p/build/Composite/Composite.so (this program's build) nor
// /p/lib/kx-composite/Composite.so (where it is installed)".
std::string EffectNotFound();

}  // namespace simhost::cli
