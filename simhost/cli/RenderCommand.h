// `simhost render`: composites the top layer over the effect's layer through
// the effect, one image or a sequence of frames with animated opacity.
#pragma once

#include <iosfwd>

#include "simhost/cli/RenderOptions.h"

#include "simhost/cli/Console.h"

namespace CLI {
class App;
}

namespace simhost::cli {

// Adds the subcommand to `app`; when it runs, it prints on the console and
// puts its exit status there.
void AddRenderCommand(CLI::App& app, Console& console);

// Renders and writes the output, reporting each image's size, its origin in
// the effect layer's coordinates and where the top layer landed on `out`.
// Returns 0; 2 for input it cannot use (one line on `err`, no output file
// written); 1 when the effect returns an error or misuses the host.
int RunRender(RenderOptions& options, Console& console);

}  // namespace simhost::cli
