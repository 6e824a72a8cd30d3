/*
 * Turns the events of a run into lines for a person, JSON objects for a program, or silence. Hear
 * passes each event to its overload of On; most print at once through Line, while the chosen depth
 * waits for the first output written and the timing for the end. Result comes last: both forms of
 * it meet in Ended, which closes the progress line, prints the summary and returns the exit
 * status.
 */
#include "simhost/cli/Readout.h"


#include "simhost/cli/Json.h"
#include "simhost/cli/Report.h"
#include "simhost/cli/StandardStreams.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::cli {

// Quiet wins over JSON when both are given. When the image itself goes to standard output, the
// lines move to `err` so that they do not mix with its bytes, and a terminal on standard output
// then no longer counts.
Readout::Readout(const RenderOptions& options, std::ostream& out, std::ostream& err,
                 bool counted, bool out_is_terminal)
    : options_(options),
      form_(options.quiet ? Form::QUIET : options.json ? Form::JSON : Form::PLAIN),
      to_(IsStandardStream(options.output) ? err : out),
      err_(err),
      counted_(counted),
      to_terminal_(out_is_terminal && !IsStandardStream(options.output)) {}

Readout::~Readout() = default;

void Readout::Line(const std::string& plain, const std::string& json_object) {
  // The choice yields a temporary string, which the const reference keeps alive to the end of the
  // function.
  const std::string& text = form_ == Form::PLAIN ? plain : form_ == Form::JSON ? json_object : "";
  // An empty text means that this form has nothing to say, so callers pass {} for the form they
  // want left out.
  if (text.empty())
    return;
  to_ << text << "\n";
  // Flushing after each line lets a program reading a pipe follow the events as they happen.
  to_.flush();
}

void Readout::Hear(const RunEvent& heard) {
  // The overload is picked by the event's type, so a new kind of event needs an On of its own.
  std::visit([this](const auto& e) { On(e); }, heard);
}

void Readout::On(const event::DepthChosen& e) {
  depth_ = e;
}

// "depth: 16 bits per channel, from the layers" or {"event": "depth", "bits":
// 16} when the depth was chosen; and the note of a layer cut to it, if any.
void Readout::SayDepth() {
  // Each written output calls this, but the reset below lets only the first one speak. A run that
  // writes nothing never mentions its depth.
  if (!depth_)
    return;
  const pixels::DepthFacts& facts = pixels::FactsOf(depth_->depth);
  if (depth_->from_layers)
    Line(std::string("depth: ") + facts.description + ", from the layers",
         JsonObject().String("event", "depth").Int("bits", facts.bits).Text());
  if (!depth_->note.empty()) {
    const std::string note = Spelt(depth_->note);
    Line("note: " + note, JsonObject().String("event", "note").String("text", note).Text());
  }
  depth_.reset();
}

void Readout::On(const event::Started& e) {
  progress_ = std::make_unique<Progress>(e.frames);
}

void Readout::On(const event::FrameWritten& e) {
  SayDepth();
  // A progress line on the terminal stands for the frames' lines there.
  if (form_ == Form::PLAIN && to_terminal_ && progress_ && progress_->shown()) {
    // The line is counted instead of printed, and Ended names the range afterwards. Frames may
    // arrive in any order, so the lowest and highest numbers are kept: 3, 1, 2 leaves the files of
    // frames 1 and 3.
    ++lines_held_;
    if (!first_held_ || e.frame < first_held_->first)
      first_held_.emplace(e.frame, e.file);
    if (!last_held_ || e.frame > last_held_->first)
      last_held_.emplace(e.frame, e.file);
    return;
  }
  const FrameResult& frame = *e.result;
  const PF_LRect& r = frame.geometry.rect;
  // The name can be null although there is a host mode; JSON then shows the number beside a null
  // name.
  const char* name = frame.host_mode ? pixels::TransferModeName(*frame.host_mode) : nullptr;
  JsonObject json;
  json.String("event", "output").String("file", e.file);
  if (e.opacity)
    json.Number("opacity", *e.opacity);
  // Right and bottom are exclusive: a rect of left -2, top 0, right 6, bottom 4 is 8 wide and 4
  // high, with its origin at [-2, 0].
  json.Int("width", r.right - r.left)
      .Int("height", r.bottom - r.top)
      .Raw("origin", "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + "]")
      .Rect("top_layer", frame.top_landed)
      .Raw("host_mode", frame.host_mode ? std::to_string(*frame.host_mode) : "null")
      .Raw("host_mode_name", name ? JsonString(name) : "null");
  Line(e.file + ": " + (e.opacity ? "opacity " + OpacityText(*e.opacity) + ", " : "") +
           OutputText(frame) + " in layer coordinates; " + TopLayerText(frame),
       json.Text());
}

void Readout::On(const event::Progress& e) {
  if (progress_)
    progress_->Done();
  // Only JSON gets this event; in plain form the progress line does the counting.
  Line({}, JsonObject()
               .String("event", "progress")
               .Int("done", static_cast<int64_t>(e.done))
               .Int("frames", static_cast<int64_t>(e.total))
               .Int("frame", e.frame)
               .Bool("written", e.written)
               .Int("failed", static_cast<int64_t>(e.failed))
               .Text());
}

void Readout::On(const event::Note& e) {
  const std::string text = Spelt(e.text);
  Line(text, JsonObject().String("event", "note").String("text", text).Text());
}

void Readout::On(const event::Warning& e) {
  // Warnings go to `err` as plain text in JSON form too, so they never appear among the events.
  if (form_ != Form::QUIET)
    err_ << "simhost: warning: " << Spelt(e.text) << "\n";
}

void Readout::On(const event::Timing& e) {
  timing_ = e;
}

void Readout::On(const event::SheetWritten& e) {
  SayDepth();
  const std::string index = e.index.string();
  // The counts are widened to int64_t for JSON, and only "input" has a singular form.
  Line(index + ": " + std::to_string(e.inputs) + " input" + (e.inputs == 1 ? "" : "s") + " and " +
           std::to_string(e.entries) + " entries (" + std::to_string(e.modes) + " modes, " +
           std::to_string(e.separators) + " separators), images in " + options_.output,
       JsonObject()
           .String("event", "sheet")
           .String("index", index)
           .Int("inputs", static_cast<int64_t>(e.inputs))
           .Int("entries", static_cast<int64_t>(e.entries))
           .Int("modes", static_cast<int64_t>(e.modes))
           .Int("separators", static_cast<int64_t>(e.separators))
           .Text());
}

int Readout::Result(const Failure& failure) {
  return Ended(failure, nullptr);
}

int Readout::Result(const RunOutcome& outcome) {
  if (!outcome.error)
    return Ended(std::nullopt, &outcome);
  Failure failure = FailureOf(*outcome.error);
  // The counts are added only for a sequence, as in " (3 of 41 frames failed)"; for a single image
  // the message stands alone.
  if (outcome.sequence && outcome.frames > 0)
    failure.message += " (" + std::to_string(outcome.failed) + " of " +
                       std::to_string(outcome.frames) + " frames failed)";
  return Ended(failure, &outcome);
}

int Readout::Ended(const std::optional<Failure>& failure, const RunOutcome* outcome) {
  // This has to come before any other output, or the summary would run into the line still being
  // rewritten.
  progress_.reset();  // ends the progress line
  // There is no outcome when the command was refused before a run, so `rendered` guards every
  // later use of the pointer.
  const bool rendered = outcome && outcome->frames > 0;
  if (rendered && outcome->sequence) {
    const std::size_t n = outcome->frames;
    const int t = outcome->threads;
    // Held lines imply that both the first and the last file are set, so they can be read here.
    // JSON gets no such line, because its result object can carry the counts.
    Line(std::to_string(n) + " frame" + (n == 1 ? "" : "s") + " on " + std::to_string(t) +
             " thread" + (t == 1 ? "" : "s") +
             (lines_held_ ? "; " + std::to_string(lines_held_) + " written, " +
                                first_held_->second + " to " + last_held_->second
                          : ""),
         {});
  }
  // Timing needs both the option and an event heard earlier. Its JSON value is in milliseconds
  // with six decimals: 12.5 ms reads 12.500000.
  if (options_.timing && timing_) {
    Line(TimingText(timing_->pixel_time, timing_->frames),
         JsonObject()
             .String("event", "timing")
             .Raw("pixel_ms",
                  std::to_string(
                      std::chrono::duration<double, std::milli>(timing_->pixel_time).count()))
             .Int("frames", static_cast<int64_t>(timing_->frames))
             .Text());
  }
  // The error is reported on `err_` in every form, quiet included, and Report supplies the status
  // that the JSON result repeats.
  const int status = failure ? Report(*failure, err_) : 0;
  JsonObject json;
  json.String("event", "result").Int("status", status);
  if (failure)
    json.String("error", failure->message);
  if (rendered && counted_) {
    json.Int("frames", static_cast<int64_t>(outcome->frames))
        .Int("failed", static_cast<int64_t>(outcome->failed))
        .Int("threads", outcome->threads);
  }
  // The result is the last JSON line, on success as well as failure, so a reader can take it as
  // the end of the events.
  Line({}, json.Text());
  return status;
}

}  // namespace simhost::cli
