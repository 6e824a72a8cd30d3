// `simhost info --effect PATH`: what the host learns from an effect module
// when it registers it and sends About, global setup and parameter setup.
#pragma once

#include <iosfwd>
#include <string>

#include "simhost/cli/Console.h"

namespace CLI {
class App;
}

namespace simhost::cli {

struct InfoOptions {
  std::string effect;  // path of the module (required)
};

// Adds the subcommand to `app`; when it runs, it prints on the console and
// its exit status goes there.
void AddInfoCommand(CLI::App& app, Console& console);

// Prints the report to `out`. Returns 0 when the host found nothing wrong,
// 1 when it found problems (listed at the end), 2 when the module cannot be
// loaded (one line on `err`).
int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace simhost::cli
