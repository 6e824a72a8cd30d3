// A run's outputs: their names, the checks made of them before any pixel is
// read, and the writing of a frame to a file or a stream.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "simhost/Composition.h"
#include "simhost/Error.h"
#include "simhost/FramePattern.h"
#include "simhost/FramePlan.h"
#include "simhost/Run.h"
#include "simhost/composition/SameFile.h"
#include "simhost/image/WriteOptions.h"

namespace simhost {

// Where each frame of the plan is written; nothing, with `error`, for an
// output whose frame pattern cannot be used.
std::optional<OutputNames> NamesOf(const std::filesystem::path& output, const FramePlan& plan,
                                   Error& error);

// Every file a run of `composition` reads, after the setting naming it:
// the module, and its layers' files (each frame of a sequence).
InputFiles InputsOf(const CompositionSettings& composition);

// The refusal, if any, of a run writing `outputs` of the type `written_type`
// names: an output that is one of `inputs`, a type that cannot hold the
// run's depth (when it is known before the layers are open and no samples
// are asked for), nor the samples or the compression asked for, a folder
// the run cannot write into.
std::optional<Error> CheckOutputs(const std::vector<std::filesystem::path>& outputs,
                                  const std::filesystem::path& written_type,
                                  const InputFiles& inputs, std::optional<pixels::Depth> depth,
                                  const OutputSettings& output);

// The frame's image written whole to `path`, its geometry recorded where the
// type records it; the error naming the output otherwise.
std::optional<Error> WriteToFile(const FrameResult& frame, const std::filesystem::path& path,
                                 const image::WriteOptions& options);
// The same to the output's stream, in its format.
std::optional<Error> WriteToStream(const FrameResult& frame, const OutputSettings& output,
                                   const image::WriteOptions& options);

}  // namespace simhost
