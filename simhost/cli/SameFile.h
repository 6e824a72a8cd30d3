// Refusing an output that is one of the run's inputs. Files are compared by
// what they are, not by how they are spelt: "./t.png", a symbolic link and
// a hard link to t.png are all t.png.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"

namespace simhost::cli {

// The refusal, naming --output and the input's flag, when one of `outputs`
// is the file of --effect, --layer or --top; nothing otherwise. An output
// that exists is compared by device and inode (on Windows, volume and file
// index); one that does not yet exist by the canonical path of its folder
// plus its name.
std::optional<Failure> OutputOverwritingAnInput(const std::vector<std::string>& outputs,
                                                const RenderOptions& options);

}  // namespace simhost::cli
