// Refusing an output that is one of the run's inputs. Files are compared by
// what they are, not by how they are spelt: "./t.png", a symbolic link and
// a hard link to t.png are all t.png.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"

namespace simhost::cli {

// The files a run reads, each after the flag naming it.
using InputFiles = std::vector<std::pair<const char*, std::filesystem::path>>;

// The refusal, naming --output and the input's flag, when one of `outputs`
// is one of `inputs`; nothing otherwise. An output that exists is compared
// by device and inode (on Windows, volume and file index); one that does
// not yet exist by the canonical path of its folder plus its name.
std::optional<Failure> OutputOverwritingAnInput(const std::vector<std::string>& outputs,
                                                const InputFiles& inputs);
// The same for the files of --effect, --layer and --top.
std::optional<Failure> OutputOverwritingAnInput(const std::vector<std::string>& outputs,
                                                const RenderOptions& options);

}  // namespace simhost::cli
