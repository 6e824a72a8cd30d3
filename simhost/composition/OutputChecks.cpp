/*
 * Checks where a run's results are to go and writes finished frames there. InputsOf lists the
 * files a run reads, which CheckOutputs compares with the files it would write before looking at
 * type and folders. NamesOf prepares the naming of outputs from the path and the frame plan.
 * WriteToFile and WriteToStream hand one frame's pixels to the image writer. Failures come back as
 * errors that name the setting to change.
 */
#include "simhost/composition/OutputChecks.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "simhost/image/ImageFiles.h"

namespace simhost {
namespace {

// Empty when the process may make files in `folder`; the system's reason otherwise.
std::string CannotWriteInto(const std::filesystem::path& folder) {
#if defined(_WIN32)
  const bool writable = _waccess(folder.c_str(), 2) == 0;
#else
  // Making a file in a folder takes the right to search it as well as the right to write to it.
  const bool writable = access(folder.c_str(), W_OK | X_OK) == 0;
#endif
  // errno means something only after a failed call, and any call in between could change it, so it
  // is read right away.
  return writable ? std::string() : std::strerror(errno);
}

}  // namespace

// Images and bytes given in memory have no file and add nothing to the list.
InputFiles InputsOf(const CompositionSettings& c) {
  InputFiles files{{Setting::EFFECT, c.effect}};
  auto add = [&](Setting setting, const LayerSettings& layer) {
    if (const auto* path = std::get_if<std::filesystem::path>(&layer.source))
      files.emplace_back(setting, *path);
    // Both ends are included: frames 5 to 8 add four files, so an output that would hit any of
    // them can be found.
    if (const auto* sequence = std::get_if<FrameSequence>(&layer.source))
      for (int64_t n = sequence->first; n <= sequence->last; ++n)
        files.emplace_back(setting, sequence->PathOf(n));
  };
  add(Setting::LAYER, c.layer);
  if (c.top)
    add(Setting::TOP, *c.top);
  return files;
}

std::optional<OutputNames> NamesOf(const std::filesystem::path& output, const FramePlan& plan,
                                   Error& error) {
  OutputNames names;
  names.output = output;
  std::string pattern_error;
  names.pattern = ParseFramePattern(output.string(), pattern_error);
  // The message, not the pattern returned, tells whether parsing failed.
  if (!pattern_error.empty()) {
    error = Error::BadInput(Setting::OUTPUT, pattern_error);
    return std::nullopt;
  }
  names.numbered = plan.numbered;
  names.last = plan.timeline.frames.last;
  return names;
}

std::optional<Error> CheckOutputs(const std::vector<std::filesystem::path>& outputs,
                                  const std::filesystem::path& written_type,
                                  const InputFiles& inputs, std::optional<pixels::Depth> depth,
                                  const OutputSettings& output) {
  if (std::optional<Error> overwrite = OutputOverwritingAnInput(outputs, inputs))
    return overwrite;
  // Samples asked for are the user's choice, whatever the run's depth.
  const std::optional<pixels::Depth> held = output.samples ? std::nullopt : depth;
  // The same check is made three times, each with one of the choices alone, so that a refusal
  // names the setting responsible. The first refusal in this order is the one reported.
  for (const auto& [setting, type] :
       {std::pair{Setting::OUTPUT, image::CheckOutputType(written_type, held)},
        std::pair{Setting::DATA_TYPE,
                  image::CheckOutputType(written_type, std::nullopt, output.samples)},
        std::pair{Setting::COMPRESSION, image::CheckOutputType(written_type, std::nullopt,
                                                               std::nullopt, output.compression)}}) {
    if (!type.empty())
      return Error::BadInput(setting, type);
  }
  std::set<std::filesystem::path> folders;
  // The set holds each folder once, so a hundred frames written to one folder cost one check. A
  // bare name such as "out.png" has no parent and stands for the current folder.
  for (const std::filesystem::path& file : outputs)
    folders.insert(file.has_parent_path() ? file.parent_path() : ".");
  for (const std::filesystem::path& folder : folders) {
    if (std::string why = CannotWriteInto(folder); !why.empty())
      return Error::BadInput(Setting::OUTPUT, "cannot write into the folder " + folder.string() +
                                                  ": " + why);
  }
  return std::nullopt;
}

// The caller's options are copied, as the geometry differs from frame to frame. The frame must
// hold an image.
std::optional<Error> WriteToFile(const FrameResult& frame, const std::filesystem::path& path,
                                 const image::WriteOptions& options) {
  // The output's place in the layer, and the pixel aspect ratio, go into
  // the types that record them.
  image::WriteOptions written_as = options;
  const OutputGeometry& g = frame.geometry;
  written_as.geometry = image::Geometry{g.par.num,         static_cast<int32_t>(g.par.den),
                                        g.rect.left,       g.rect.top,
                                        g.layer_width,     g.layer_height};
  if (const image::WriteResult written = image::WriteImage(frame.image.AsView(), path, written_as);
      !written.ok())
    return Error::BadInput(Setting::OUTPUT, written.error);
  return std::nullopt;
}

std::optional<Error> WriteToStream(const FrameResult& frame, const OutputSettings& output,
                                   const image::WriteOptions& options) {
  // The format is given the form of a file extension, so "png" becomes ".png". output.stream must
  // be set, as it is dereferenced unchecked, and no geometry is added to the options here.
  const image::WriteResult written = image::WriteImageToStream(
      frame.image.AsView(), "." + output.stream_format, *output.stream, options);
  if (!written.ok())
    return Error::BadInput(Setting::OUTPUT, written.error);
  return std::nullopt;
}

}  // namespace simhost
