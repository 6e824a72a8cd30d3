// `simhost render`: composites the top layer over the effect's layer through
// the effect, one image or a sequence of frames with animated opacity.
#pragma once

#include <iosfwd>

#include "simhost/cli/RenderOptions.h"

namespace CLI {
class App;
}

namespace simhost::cli {

// Adds the subcommand to `app`; when it runs, its exit status goes to `exit_code`.
void AddRenderCommand(CLI::App& app, int& exit_code);

// Renders and writes the output, reporting each image's size, its origin in
// the effect layer's coordinates and where the top layer landed on `out`.
// Returns 0; 2 for input it cannot use (one line on `err`, no output file
// written); 1 when the effect returns an error or misuses the host.
int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

}  // namespace simhost::cli
