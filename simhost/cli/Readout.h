// What `simhost render` and `simhost sheet` print about a run, as the
// options ask: labelled lines, one JSON object a line (--json, for
// programs), or nothing but errors (--quiet). It goes to standard output,
// or to standard error when the image itself goes to standard output
// (-o -). Errors always go to standard error; a terminal on standard error
// shows a progress line for a sequence (Progress).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "simhost/Run.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/Progress.h"
#include "simhost/cli/RenderOptions.h"

namespace simhost::cli {

class Readout {
 public:
  // `counted`: the result tells the frames rendered, failed and the
  // threads (a render's). `out_is_terminal`: standard output is a
  // terminal, where a progress line stands for the lines of the frames it
  // counts.
  Readout(const RenderOptions& options, std::ostream& out, std::ostream& err, bool counted,
          bool out_is_terminal = false);
  ~Readout();

  // An event of the run, printed as it comes: an image written ("FILE:
  // [opacity O%, ]size WxH, origin (X,Y) in layer coordinates; top layer at
  // (L,T,R,B) by host mode N (name)", or {"event": "output", ...}), a
  // frame's progress ({"event": "progress", ...} with --json; a terminal
  // shows its own progress line), a note, a warning, the sheet's page.
  // The timing is held for the end.
  void Hear(const RunEvent& event);
  // The run's end: a sequence's summary, the timing when asked for, then
  // {"event": "result", "status": S, ...} with --json; a failure is
  // printed on standard error first. Returns the status.
  int Result(const RunOutcome& outcome);
  // A run that stopped before the library ran: the failure alone.
  int Result(const Failure& failure);

 private:
  enum class Form { PLAIN, JSON, QUIET };
  void On(const event::DepthChosen& e);
  void On(const event::Started& e);
  void On(const event::FrameStarted&) {}
  void On(const event::FrameWritten& e);
  void On(const event::FrameFailed&) {}  // the result says the first
  void On(const event::Progress& e);
  void On(const event::Note& e);
  void On(const event::Warning& e);
  void On(const event::Timing& e);
  void On(const event::SheetWritten& e);
  void Line(const std::string& plain, const std::string& json_object);
  int Ended(const std::optional<Failure>& failure, const RunOutcome* outcome);

  const RenderOptions& options_;
  Form form_;
  std::ostream& to_;
  std::ostream& err_;
  bool counted_;
  bool to_terminal_;
  std::unique_ptr<Progress> progress_;
  std::optional<event::Timing> timing_;
  // The depth chosen, said once something is written at it.
  std::optional<event::DepthChosen> depth_;
  void SayDepth();
  // The frames' lines a progress line stood for: how many, and the files
  // of the first and last frame among them.
  std::size_t lines_held_ = 0;
  std::optional<std::pair<int64_t, std::string>> first_held_, last_held_;
};

}  // namespace simhost::cli
