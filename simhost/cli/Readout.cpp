#include "simhost/cli/Readout.h"

#include <cstdio>

#include "simhost/cli/Json.h"
#include "simhost/cli/Report.h"
#include "simhost/cli/StandardStreams.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::cli {
namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::string JsonField(const std::string& key, const std::string& value_json) {
  return ", " + JsonString(key) + ": " + value_json;
}

Readout::Readout(const RenderOptions& options, std::ostream& out, std::ostream& err)
    : form_(options.quiet ? Form::QUIET : options.json ? Form::JSON : Form::PLAIN),
      to_(IsStandardStream(options.output) ? err : out),
      err_(err) {}

void Readout::Output(const std::string& file, const FrameResult& frame,
                     std::optional<double> opacity) {
  const PF_LRect& r = frame.geometry.rect;
  const char* name = frame.host_mode ? pixels::TransferModeName(*frame.host_mode) : nullptr;
  Line(file + ": " + (opacity ? "opacity " + OpacityText(*opacity) + ", " : "") +
           OutputText(frame) + " in layer coordinates; " + TopLayerText(frame),
       "{\"event\": \"output\"" + JsonField("file", JsonString(file)) +
           (opacity ? JsonField("opacity", Number(*opacity)) : "") +
           JsonField("width", std::to_string(r.right - r.left)) +
           JsonField("height", std::to_string(r.bottom - r.top)) +
           JsonField("origin", "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + "]") +
           JsonField("top_layer", JsonRect(frame.top_landed)) +
           JsonField("host_mode", frame.host_mode ? std::to_string(*frame.host_mode) : "null") +
           JsonField("host_mode_name", name ? JsonString(name) : "null") + "}");
}

void Readout::Progress(std::size_t done, std::size_t total) {
  if (form_ == Form::JSON) {
    Line({}, "{\"event\": \"progress\"" + JsonField("done", std::to_string(done)) +
                 JsonField("frames", std::to_string(total)) + "}");
  }
}

void Readout::Depth(std::optional<pixels::Depth> chosen, const std::string& note) {
  if (chosen) {
    const pixels::DepthFacts& facts = pixels::FactsOf(*chosen);
    Line(std::string("depth: ") + facts.description + ", from the layers",
         "{\"event\": \"depth\"" + JsonField("bits", std::to_string(facts.bits)) + "}");
  }
  if (!note.empty())
    Line("note: " + note, "{\"event\": \"note\"" + JsonField("text", JsonString(note)) + "}");
}

void Readout::Line(const std::string& plain, const std::string& json_object) {
  const std::string& text = form_ == Form::PLAIN ? plain : form_ == Form::JSON ? json_object : "";
  if (text.empty())
    return;
  const std::lock_guard<std::mutex> lock(mu_);
  to_ << text << "\n";
  to_.flush();
}

int Readout::Result(const std::optional<Failure>& failure, const std::string& json_extra) {
  const int status = failure ? Report(*failure, err_) : 0;
  Line({}, "{\"event\": \"result\"" + JsonField("status", std::to_string(status)) +
               (failure ? JsonField("error", JsonString(failure->message)) : "") + json_extra +
               "}");
  return status;
}

}  // namespace simhost::cli
