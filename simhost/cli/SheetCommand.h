// `simhost sheet`: every "Transfer Mode" entry rendered into a folder, with
// copies of the two inputs and an index.html (SheetPage) showing them.
#pragma once

#include <iosfwd>

#include "simhost/cli/RenderOptions.h"

#include "simhost/cli/Console.h"

namespace CLI {
class App;
}

namespace simhost::cli {

void AddSheetCommand(CLI::App& app, Console& console);

// Exit status as RunRender's.
int RunSheet(RenderOptions& options, Console& console);

}  // namespace simhost::cli
