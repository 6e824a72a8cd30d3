/*
 * Builds the sheet's page as one string, style sheet included, from values the caller has
 * prepared; it opens no file itself. SheetHtml puts down the settings, then the inputs, then makes
 * one pass over the entries, where a separator gets no tile but is remembered for the heading of
 * the group after it. Plain text is escaped where it enters the markup. What the helpers return is
 * already HTML and must not be escaped again.
 */
#include "simhost/cli/SheetPage.h"

#include <filesystem>

#include "simhost/cli/RenderOptions.h"
#include "simhost/cli/Report.h"

namespace simhost::cli {
namespace {

// The 320px limits match THUMBNAIL_WIDTH and have to change with it. The gradient splits a
// 16-pixel tile into quarters, a checkerboard of 8-pixel squares that shows through transparent
// parts of an image.
constexpr const char* STYLE =
    "body{font-family:sans-serif;background:#444;color:#eee;margin:16px}\n"
    "h1{margin:0 0 4px}\n"
    "h2{font-size:16px;font-weight:normal;color:#ccc;border-top:1px solid #777;"
    "padding-top:8px;margin:16px 8px 0}\n"
    ".settings{margin:0 8px 8px;color:#ddd}\n"
    ".settings dt{display:inline;font-weight:bold}\n"
    ".settings dd{display:inline;margin:0 16px 0 4px}\n"
    "figure{display:inline-block;margin:8px;vertical-align:top}\n"
    "img{max-width:320px;display:block;"
    "background:repeating-conic-gradient(#999 0 25%,#ccc 0 50%) 0 0/16px 16px}\n"
    "figcaption{font-size:13px;max-width:320px}\n"
    "a{color:#9cf}\n"
    ".note{color:#aaa}\n"
    ".rule{color:#ccc}\n";

// Makes plain text fit for element content and for attributes in double quotes. An apostrophe
// passes unchanged, so attributes built here must keep to double quotes. Each input character is
// looked at once, so the ampersands this adds are not escaped in turn.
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

// caption_html goes in as it stands, so the caller must have escaped its text; the other three
// arguments are plain text, escaped here.
std::string Figure(const std::string& file, const std::string& shown, const std::string& alt,
                   const std::string& caption_html) {
  return "<figure><a href=\"" + Escaped(file) + "\"><img src=\"" + Escaped(shown) + "\" alt=\"" +
         Escaped(alt) + "\"></a><figcaption>" + caption_html + "</figcaption></figure>\n";
}

// The depth the full-size images of `extension` hold: the run's, or 16
// bits for float in a type without it.
pixels::Depth FullSizeDepth(pixels::Depth depth, const std::string& extension) {
  // F32 with .png gives U16, F32 with .exr stays F32, and U8 stays U8 with either.
  return extension == ".exr" || depth != pixels::Depth::F32 ? depth : pixels::Depth::U16;
}

std::string Setting(const std::string& name, const std::string& value) {
  return "<dt>" + Escaped(name) + "</dt><dd>" + Escaped(value) + "</dd>";
}

// "Entries 5 to 9" after the separator that opens the group, if any.
std::string GroupHeading(const std::vector<SheetEntry>& entries, std::size_t first,
                         const SheetEntry* separator) {
  // Stops before the next separator or at the end of the list: starting at entry 6 with a
  // separator at 10, the heading reads "Entries 6 to 9".
  std::size_t last = first;
  while (last + 1 < entries.size() && !entries[last + 1].separator)
    ++last;
  std::string heading = "<h2>Entries " + std::to_string(entries[first].number) + " to " +
                        std::to_string(entries[last].number);
  // Null for a group that no separator precedes, whose heading is then the range alone.
  if (separator) {
    heading += " <span class=\"note\">after the separator, entry " +
               std::to_string(separator->number) + " (chosen, it gives <a href=\"" +
               Escaped(separator->file) + "\">the effect's layer alone</a>)</span>";
  }
  return heading + "</h2>\n";
}

// "same as Color Burn" under a tile, for images equal pixel for pixel.
std::string SameAsNote(const std::vector<std::string>& same_as) {
  // Up to three names are listed, so three give "A, B, C", while four give "4 other entries".
  constexpr std::size_t MOST_NAMED = 3;
  if (same_as.empty())
    return {};
  std::string names;
  if (same_as.size() > MOST_NAMED) {
    names = std::to_string(same_as.size()) + " other entries";
  } else {
    for (const std::string& name : same_as)
      names += (names.empty() ? "" : ", ") + Escaped(name);
  }
  return "<br><span class=\"note\">same as " + names + ", pixel for pixel here</span>";
}

}  // namespace

// Needs at least one entry, since the first one's file name supplies the extension that stands for
// all full-size images.
std::string SheetHtml(const SheetSettings& s, const std::vector<SheetImage>& inputs,
                      const std::vector<SheetEntry>& entries) {
  // The type the run wrote the full-size images in, as their names say.
  const std::string full_size = std::filesystem::path(entries.front().file).extension().string();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Transfer modes</title>\n<style>\n" +
      std::string(STYLE) + "</style></head><body>\n<h1>Transfer modes</h1>\n";
  // Setting escapes both its arguments, so the values here are plain text and their quotes need no
  // care. Downsampling reads as none only when both denominators are 1; 2 across and 1 down is
  // still spelt out.
  html += "<dl class=\"settings\">" + Setting("Opacity", OpacityText(s.opacity)) +
          Setting("Depth", pixels::FactsOf(s.depth).description) +
          Setting("Images", "thumbnails of 8 bits per channel, at most " +
                                std::to_string(THUMBNAIL_WIDTH) +
                                " pixels wide, each linked to its full-size image (" +
                                full_size + ", " +
                                pixels::FactsOf(FullSizeDepth(s.depth, full_size)).description +
                                ")") +
          Setting("\"RGB Only\"",
                  std::string(s.rgb_only ? "on" : "off") + " (ignored where the entry says so)") +
          Setting("Downsample", s.downsample_x.den == 1 && s.downsample_y.den == 1
                                    ? "none (full resolution)"
                                    : DownsampleText(s.downsample_x, s.downsample_y)) +
          Setting("Pixel aspect ratios",
                  RatioText(s.par) + " (layer), " + RatioText(s.top_par) + " (top layer)") +
          "</dl>\n";
  html += "<h2>Inputs</h2>\n";
  // An input has no separate thumbnail: the same file is shown and linked, and the style limits
  // its width. The caption goes in plain as the alt text, which Figure escapes, and escaped as the
  // caption.
  for (const SheetImage& input : inputs)
    html += Figure(input.file, input.file, input.caption, Escaped(input.caption));
  // Points into entries, which stays unchanged throughout, so the address remains good for later
  // headings.
  const SheetEntry* separator = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SheetEntry& e = entries[i];
    if (e.separator) {
      separator = &e;
      continue;
    }
    // A heading opens at the first entry or right after a separator; testing i == 0 first keeps i
    // - 1 from wrapping around. Of two separators in a row the later one is named, and one at the
    // very end gets no heading.
    if (i == 0 || entries[i - 1].separator)
      html += GroupHeading(entries, i, separator);
    html += Figure(
        e.file, e.thumbnail, e.name,
        std::to_string(e.number) + ". " + Escaped(e.name) + "<br>" + Escaped(e.host_mode) +
            (e.rule.empty() ? "" : "<br><span class=\"rule\">" + Escaped(e.rule) + "</span>") +
            (e.rgb_only_ignored ? "<br><span class=\"note\">\"RGB Only\" ignored</span>" : "") +
            SameAsNote(e.same_as));
  }
  return html + "</body></html>\n";
}

}  // namespace simhost::cli
