// Refusing an output that is one of the run's inputs. Files are compared by
// what they are, not by how they are spelt: "./t.png", a symbolic link and
// a hard link to t.png are all t.png.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simhost/Error.h"

namespace simhost {

// The files a run reads, each after the setting naming it.
using InputFiles = std::vector<std::pair<Setting, std::filesystem::path>>;

// The refusal, naming the output and the input's setting, when one of
// `outputs` is one of `inputs`; nothing otherwise. An output that exists is
// compared by device and inode (on Windows, volume and file index); one
// that does not yet exist by the canonical path of its folder plus its name.
std::optional<Error> OutputOverwritingAnInput(const std::vector<std::filesystem::path>& outputs,
                                              const InputFiles& inputs);

}  // namespace simhost
