// `simhost sheet`: every "Transfer Mode" entry rendered into a folder, with
// an index.html showing one image per entry captioned with its name and the
// host mode it composited with; separator entries (the effect's layer
// alone) shown as dividers between the groups.
#pragma once

#include <iosfwd>

#include "simhost/cli/RenderOptions.h"

namespace CLI {
class App;
}

namespace simhost::cli {

void AddSheetCommand(CLI::App& app, int& exit_code);

// Exit status as RunRender's.
int RunSheet(const RenderOptions& options, std::ostream& out, std::ostream& err);

}  // namespace simhost::cli
