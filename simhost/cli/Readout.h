// What `simhost render` and `simhost sheet` print about a run, as the
// options ask: labelled lines, one JSON object a line (--json, for
// programs), or nothing but errors (--quiet). It goes to standard output,
// or to standard error when the image itself goes to standard output
// (-o -). Errors always go to standard error.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "simhost/Composition.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"

namespace simhost::cli {

class Readout {
 public:
  Readout(const RenderOptions& options, std::ostream& out, std::ostream& err);

  // An image written: "FILE: [opacity O%, ]size WxH, origin (X,Y) in layer
  // coordinates; top layer at (L,T,R,B) by host mode N (name)", or
  // {"event": "output", ...}.
  void Output(const std::string& file, const FrameResult& frame, std::optional<double> opacity);
  // One more frame of `total` done: {"event": "progress", ...} with --json
  // only (a terminal shows its own progress line). From any thread.
  void Progress(std::size_t done, std::size_t total);
  // The depth chosen from the layers' files, if it was: "depth: 16 bits
  // per channel, from the layers" or {"event": "depth", "bits": 16}; and
  // the note of a layer cut to the run's depth, if any, as "note: ..." or
  // {"event": "note", "text": ...}.
  void Depth(std::optional<pixels::Depth> chosen, const std::string& note);
  // A line of the run, given both ways; either may be empty for none.
  void Line(const std::string& plain, const std::string& json_object);
  // The run's end: {"event": "result", "status": S, ...extra} with --json;
  // a failure is printed on standard error first. Returns the status.
  int Result(const std::optional<Failure>& failure, const std::string& json_extra = {});

 private:
  enum class Form { PLAIN, JSON, QUIET };
  Form form_;
  std::ostream& to_;
  std::ostream& err_;
  std::mutex mu_;
};

// `"key": value` pairs for a JSON object, each ", "-led, as Line and Result take them.
std::string JsonField(const std::string& key, const std::string& value_json);

}  // namespace simhost::cli
