#include "simhost/cli/SheetCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>

#include "simhost/cli/Composition.h"
#include "simhost/cli/Frames.h"
#include "simhost/cli/Report.h"
#include "simhost/image/Codecs.h"
#include "simhost/image/ImageFiles.h"

namespace simhost::cli {
namespace {

// The file for a menu entry: "07-linear-burn.png", "04-separator.png"
// (".pam" in a build without libpng).
std::string FileOf(A_long entry, const std::string& name) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d-", static_cast<int>(entry));
  std::string file = number;
  for (char c : IsSeparator(name) ? std::string("separator") : name) {
    const auto u = static_cast<unsigned char>(c);
    file += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
  }
  return file + image::IntegerImageExtension();
}

std::string Escaped(const std::string& text) {
  std::string html;
  for (char c : text) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

std::string IndexHtml(const RenderOptions& o, const std::vector<std::string>& menu,
                      const std::vector<FrameOutcome>& outcomes) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Transfer "
      "modes</title>\n<style>\n"
      "body{font-family:sans-serif;background:#444;color:#eee}\n"
      "figure{display:inline-block;margin:8px;vertical-align:top}\n"
      "img{max-width:320px;background:repeating-conic-gradient(#999 0 25%,#ccc 0 50%) 0 0/16px "
      "16px}\n"
      "figcaption{font-size:13px}\n"
      "figure.separator{display:block;border-top:1px solid #888;padding-top:8px;color:#aaa}\n"
      "figure.separator img{max-width:160px}\n</style></head><body>\n<h1>Transfer modes</h1>\n<p>" +
      Escaped(o.top.empty() ? "the effect's layer over itself" : o.top) + " over " +
      Escaped(o.layer) + ", opacity " + OpacityText(o.opacity) + ", RGB Only " +
      Escaped(o.rgb_only) + ", " + std::to_string(o.depth) + " bits per channel</p>\n";
  for (std::size_t i = 0; i < menu.size(); ++i) {
    const auto entry = static_cast<A_long>(i + 1);
    const std::string img =
        "<img src=\"" + Escaped(FileOf(entry, menu[i])) + "\" alt=\"" + Escaped(menu[i]) + "\">";
    if (IsSeparator(menu[i])) {
      html += "<figure class=\"separator\">" + img + "<figcaption>entry " + std::to_string(entry) +
              ": separator, no host mode: the effect's layer alone</figcaption></figure>\n";
    } else {
      html += "<figure>" + img + "<figcaption>" + std::to_string(entry) + ". " + Escaped(menu[i]) +
              "<br>" + Escaped(HostModeText(outcomes[i])) + "</figcaption></figure>\n";
    }
  }
  return html + "</body></html>\n";
}

}  // namespace

void AddSheetCommand(CLI::App& app, int& exit_code) {
  AddCompositionCommand(
      app, "sheet",
      "Render every \"Transfer Mode\" entry into a folder and write its index.html: one image "
      "per entry, captioned with its name and host mode, separators shown as such",
      OptionSet::kSheet, RunSheet, exit_code);
}

int RunSheet(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  Failure failure;
  std::unique_ptr<Composition> composition = Composition::Open(options, failure);
  if (!composition)
    return Report(failure, err);
  const std::filesystem::path folder(options.output);
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  if (ec)
    return Report(
        {kExitBadInput, "-o: cannot make the folder " + folder.string() + ": " + ec.message()},
        err);

  // Every entry, separators too: chosen, a separator gives the effect's layer alone.
  const std::vector<std::string>& menu = composition->menu();
  std::vector<FrameValues> frames;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    const auto entry = static_cast<A_long>(i + 1);
    frames.push_back({options.opacity, entry, 0});
    paths.push_back((folder / FileOf(entry, menu[i])).string());
  }
  const int threads = composition->threaded() ? options.threads : 1;
  const std::vector<FrameOutcome> outcomes =
      RenderFrames(*composition, frames, threads, [&](std::size_t i, FrameOutcome& o) {
        const image::WriteResult written = image::WriteImage(o.image.AsView(), paths[i]);
        if (!written.ok())
          o.failure = Failure{kExitBadInput, "--output: " + written.error};
      });
  for (const FrameOutcome& o : outcomes) {
    if (o.failure)
      return Report(*o.failure, err);
  }

  const std::string html = IndexHtml(options, menu, outcomes);
  const std::filesystem::path index = folder / "index.html";
  const std::string error =
      image::WriteFileAtomically(index, std::as_bytes(std::span(html.data(), html.size())));
  if (!error.empty())
    return Report({kExitBadInput, "--output: " + index.string() + ": " + error}, err);
  const auto separators =
      static_cast<std::size_t>(std::count_if(menu.begin(), menu.end(), IsSeparator));
  out << index.string() << ": " << menu.size() << " entries (" << menu.size() - separators
      << " modes, " << separators << " separators), images in " << folder.string() << "\n";
  if (options.timing) {
    std::chrono::steady_clock::duration total{};
    for (const FrameOutcome& o : outcomes)
      total += o.pixel_time;
    out << TimingText(total, outcomes.size()) << "\n";
  }
  return 0;
}

}  // namespace simhost::cli
