/*
 * Declares the options that the render and sheet commands share, checks and parses their texts,
 * and turns them into the library's settings. AddCompositionCommand makes a subcommand whose
 * options write into one RenderOptions, which then goes to the command's run function. CLI11
 * applies an option's checks and transforms before it stores the value or calls the option's
 * callback, so the callbacks here work on text that has passed. The parsers report a refusal
 * through an error string, and an empty one means valid to CLI11. CompositionOf comes last and
 * expects options already parsed.
 */
#include "simhost/cli/RenderOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <tuple>
#include <type_traits>
#include <vector>

#include "simhost/FramePattern.h"
#include "simhost/FrameSequence.h"
#include "simhost/Timeline.h"
#include "simhost/cli/EffectOption.h"
#include "simhost/cli/ExistingFile.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/Readout.h"
#include "simhost/cli/StandardStreams.h"
#include "simhost/cli/Suggest.h"
#include "simhost/image/ImageFiles.h"

namespace simhost::cli {
namespace {

// Splits at `separator`; "" gives one empty field.
std::vector<std::string> Split(const std::string& text, char separator) {
  // Starting with one field keeps the result from being empty, so the parsers below read element 0
  // without a test. A separator at the end opens an empty field: "2," gives "2" and "", and
  // Integer refuses the second.
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The whole text as a decimal integer within [lo, hi].
std::optional<int64_t> Integer(const std::string& text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or plus sign and stops at the first character that is not a
  // digit, so `at != end` refuses "12px" and "1.5". A number too large for 64 bits shows in `ec`.
  if (text.empty() || ec != std::errc{} || at != end || value < lo || value > hi)
    return std::nullopt;
  return value;
}

// Stream formatting drops trailing zeros: 100.0 becomes "100" in a message, where std::to_string
// would give "100.000000".
std::string NumberText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

constexpr int64_t MAX_RATIO_TERM = 1'000'000;
constexpr int64_t MAX_DOWNSAMPLE = 64;
// 1073741824 either way, which leaves a coordinate unchanged by ParseRegion's cast to a 32-bit
// A_long.
constexpr int64_t MAX_COORDINATE = 1 << 30;
// An int, because CheckedNumber deduces a single type from both of its bounds, as in
// CheckedNumber(0, FRAME_NUMBERS).
constexpr int FRAME_NUMBERS = static_cast<int>(MAX_FRAME_NUMBER);

// A CLI11 check from one of the parsers: the text is valid when it parses.
template <typename Parser>
CLI::Validator Parses(Parser parse, const std::string& form) {
  // The parsed value is dropped here, and the option's callback parses the text again to store it.
  // A parser must fill `error` whenever it refuses a text, or the text would count as valid.
  return CLI::Validator(
      [parse](std::string& text) {
        std::string error;
        parse(text, error);
        return error;
      },
      form);
}

// A CLI11 check of a number flag: the whole text a finite number within
// [lo, hi] (whole for an integral T). CLI11's own conversion lets NaN
// through every range check, and reads "1e999" as infinity.
template <typename T>
CLI::Validator CheckedNumber(T lo, T hi) {
  const auto text_of = [](T value) {
    if constexpr (std::is_integral_v<T>)
      return std::to_string(value);
    else
      return NumberText(value);
  };
  // One text serves both the help, as the validator's description, and the refusals.
  const std::string range = text_of(lo) + " to " + text_of(hi);
  const std::string kind = std::is_integral_v<T> ? "a whole number" : "a number";
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        // strtold does not reset errno when it succeeds, so an ERANGE left by an earlier call
        // would make a good number look out of range.
        errno = 0;
        const long double value = std::strtold(text.c_str(), &end);
        // strtold stops quietly at the first character it cannot use. Comparing `end` with the end
        // of the text refuses "50%", and the empty text needs its own test because there `end` is
        // already at the end.
        const bool whole_text = !text.empty() && end == text.c_str() + text.size();
        // NaN compares false with both bounds, so the range test further down would let it
        // through; it has to be caught first.
        if (whole_text && std::isnan(value))
          return "NaN is not a number: give " + kind + " from " + range;
        if (whole_text && std::isinf(value))
          return "\"" + text + "\" is infinite: give " + kind + " from " + range;
        // For a whole-number option 2.5 fails here, as it differs from its floor, 2; for a
        // floating-point option the test is true without looking at the value.
        const bool integral = !std::is_integral_v<T> || value == std::floor(value);
        if (!whole_text || errno == ERANGE || !integral || value < lo || value > hi)
          return "\"" + text + "\" is not " + kind + " from " + range;
        return {};
      },
      range);
}

// A file that exists, or "-" for standard input.
std::string CheckInputFile(const std::string& text) {
  return IsStandardStream(text) ? std::string() : CheckExistingFile(text);
}

// The frames of a sequence name; nothing for a still, or with `error` for
// a pattern whose frames cannot be used.
std::optional<FrameSequence> FramesNamed(const std::string& text, std::string& error) {
  // Nothing comes back in two cases that the caller must tell apart: `error` left empty means a
  // plain file name, `error` filled means a pattern that cannot be used.
  const std::optional<FramePattern> pattern = ParseFramePattern(text, error);
  return pattern ? FindFrames(*pattern, error) : std::nullopt;
}

// --layer or --top: the name, and the frames of a sequence found once, as
// the name is checked: a still that exists, "-" for standard input, or a
// pattern whose frames are all there.
CLI::Option* AddInput(CLI::App& command, const std::string& name, std::string& text,
                      std::optional<FrameSequence>& frames, bool sequences,
                      const std::string& description) {
  // Without sequences a name is taken literally: it must be an existing file or "-", and `frames`
  // stays as it was.
  if (!sequences)
    return command.add_option(name, text, description)
        ->check(CLI::Validator(CheckInputFile, "FILE"));
  return command.add_option(name, text, description)
      ->check(CLI::Validator(
          [&frames](const std::string& given) {
            std::string error;
            // Stored while the text is being checked, so by the time the command runs, a set
            // `frames` is what tells a sequence from a still. Both `frames` and `text` are held by
            // reference and must outlive the parse.
            frames = FramesNamed(given, error);
            // A sequence that was found, or a pattern's error, settles the matter. Looking for a
            // file spelled "plate.%04d.exr" would refuse a good pattern, so just plain names go on
            // to the file check.
            if (frames || !error.empty())
              return error;
            return CheckInputFile(given);
          },
          "FILE|PATTERN"));
}

// The output file's folder must exist and its extension be one this build
// writes; "-" is standard output; a pattern's frames go into one folder.
std::string CheckOutputFile(const std::string& text) {
  if (IsStandardStream(text))
    return {};
  std::string pattern_error;
  // The pattern itself is not needed, just its error: a plain name and a pattern are both
  // acceptable outputs.
  ParseFramePattern(text, pattern_error);
  if (!pattern_error.empty())
    return pattern_error;
  const std::filesystem::path path(text);
  // Asked before the type, so that a folder's name brings the advice to name a file in it rather
  // than a complaint about its extension.
  if (std::string error = CheckNotAFolder(path); !error.empty())
    return error;
  if (std::string error = image::CheckOutputType(path); !error.empty())
    return error;
  // A bare "out.png" has an empty parent path, which would not pass as a folder; "." stands for
  // the current one.
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code ec;
  // With an error code the test does not throw: a folder that cannot be examined counts as missing
  // and gives a message.
  if (!std::filesystem::is_directory(folder, ec))
    return "no such folder: " + folder.string();
  return {};
}

// The formats standard output takes, by name.
std::string CheckOutputFormat(std::string& text) {
  const std::vector<std::string> formats{"pam", "png", "exr"};
  std::string lower;
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the cast to unsigned char first.
  for (const char c : text)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (std::find(formats.begin(), formats.end(), lower) == formats.end())
    return "an output format is pam, png or exr, not \"" + text + "\"" + DidYouMean(text, formats);
  text = lower;
  // The type check goes by a file name's extension, so a name is made up for it: png is tried as
  // "-.png". A format known here can still be one that this build does not write.
  if (std::string error = image::CheckOutputType("-." + lower); !error.empty())
    return error;
  return {};
}

// The sheet's folder may be new, but its parent must exist.
std::string CheckOutputFolder(const std::string& text) {
  if (IsStandardStream(text))
    return "a sheet is a folder of images, not standard output (-)";
  const std::filesystem::path path(text);
  std::error_code ec;
  // An existing folder passes whatever it holds; its contents are not looked at here.
  if (std::filesystem::is_directory(path, ec))
    return {};
  // Folders have returned already, so anything that exists at this point is a file or the like.
  if (std::filesystem::exists(path, ec))
    return text + " exists and is not a folder";
  // Just the last folder of the path may be missing: "sheets/new" passes when "sheets" exists,
  // "sheets/a/b" does not when "a" is missing.
  const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
  if (!std::filesystem::is_directory(parent, ec))
    return "no such folder: " + parent.string();
  return {};
}

// A name as typed with the spaces around it dropped: " Linear Light ".
std::string Trimmed(std::string text) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  // base() of the reverse search is the place just after the last character that is not a space,
  // so the tail goes first. If the text is all spaces that place is the beginning, and the second
  // erase works on an empty string.
  text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
  return text;
}

// An option whose text, checked by `parse`, is parsed once into `value`;
// the help shows `shown` as its default.
template <typename T, typename Parser>
CLI::Option* AddParsed(CLI::App& command, const std::string& name, T& value, Parser parse,
                       const std::string& form, const std::string& description,
                       const std::string& shown = {}) {
  // The callback refers to `value`, which must outlive the parse. The check added below has run
  // the same parser by the time it is called; if the option is not given, `value` keeps its
  // initial content.
  CLI::Option* option = command.add_option_function<std::string>(
      name,
      [&value, parse](const std::string& text) {
        std::string error;
        if (auto parsed = parse(text, error))
          value = *parsed;
      },
      description);
  // This changes the text in the help, not `value`, so `shown` has to agree with what `value`
  // starts as.
  if (!shown.empty())
    option->default_str(shown);
  return option->check(Parses(parse, form));
}

// A switch's text becomes "on" or "off".
CLI::Validator Switch() {
  return CLI::Validator(
      [](std::string& text) {
        std::string error;
        // The rewriting works because the validator is attached with transform(); CLI11 gives a
        // validator attached with check() a copy of the text. On a refusal the text is left as
        // typed.
        if (const auto on = ParseSwitch(text, error))
          text = *on ? "on" : "off";
        return error;
      },
      "on|off");
}

// What --depth takes: the bits of a depth.
std::string CheckDepth(const std::string& text) {
  std::string bits;
  // Texts are compared, not numbers, so "016" and "16.0" are refused. The loop gathers the list
  // for the message as it goes, and the list is complete once no depth has matched.
  for (const pixels::DepthFacts& facts : pixels::DEPTHS) {
    if (text == std::to_string(facts.bits))
      return {};
    bits += (bits.empty() ? "" : ", ") + std::to_string(facts.bits);
  }
  return "the bits per channel are one of " + bits + " (32: float), not \"" + text + "\"";
}

// --frames counts frames; oiiotool's "--frames 1-24" is --frame-range here.
CLI::Validator FrameCount() {
  // The range check does the work, and its copy lives inside the new validator. The wrapper just
  // lengthens the message of a refusal.
  const CLI::Validator count = CheckedNumber(1, 100000);
  return CLI::Validator(
      [count](std::string& text) {
        std::string error = count(text);
        // "1-24" fails as a number because reading stops at the dash; as it contains one of these
        // characters, the message goes on to suggest "--frame-range 1-24".
        if (!error.empty() && text.find_first_of("-,x") != std::string::npos)
          error += "; --frames is how many, --frame-range " + text + " picks frames";
        return error;
      },
      count.get_description());
}

}  // namespace

std::optional<bool> ParseSwitch(const std::string& text, std::string& error) {
  // The comparison uses a trimmed, lower-case copy, so " ON " is on, while the error quotes the
  // text as it was typed.
  std::string word = Trimmed(text);
  for (char& c : word)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "on" || word == "true" || word == "1")
    return true;
  if (word == "off" || word == "false" || word == "0")
    return false;
  error = "a switch is on or off (or true/false, 1/0, in any case), not \"" + text + "\"" +
          DidYouMean(text, {"on", "off", "true", "false"});
  return std::nullopt;
}

std::string CheckNotAFolder(const std::filesystem::path& path) {
  std::error_code ec;
  // A path that does not exist passes, as an output file need not be there yet.
  if (!std::filesystem::is_directory(path, ec))
    return {};
  return path.string() + " is a folder; name the image file, e.g. " +
         (path / ("out" + std::string(image::IntegerImageExtension()))).string();
}

std::optional<PF_RationalScale> ParseRatio(const std::string& text, std::string& error) {
  const std::vector<std::string> terms = Split(text, '/');
  const auto num = Integer(terms[0], 1, MAX_RATIO_TERM);
  // "4/3" gives 4 and 3. "4" has no second term and leaves `den` empty, and "4/3/2" is refused by
  // the count of terms. Terms start at 1, so no denominator is zero and no ratio negative.
  const auto den =
      terms.size() == 2 ? Integer(terms[1], 1, MAX_RATIO_TERM) : std::optional<int64_t>{};
  if (terms.size() != 2 || !num || !den) {
    error = "a ratio is N/D with whole numbers from 1 to " + std::to_string(MAX_RATIO_TERM) +
            ", not \"" + text + "\"";
    return std::nullopt;
  }
  return PF_RationalScale{static_cast<A_long>(*num), static_cast<A_u_long>(*den)};
}

std::optional<PF_LRect> ParseRegion(const std::string& text, std::string& error) {
  const std::vector<std::string> fields = Split(text, ',');
  std::vector<A_long> v;
  for (const std::string& field : fields) {
    // A field that is no number in range is skipped here and noticed below by the count.
    if (const auto value = Integer(field, -MAX_COORDINATE, MAX_COORDINATE))
      v.push_back(static_cast<A_long>(*value));
  }
  // Both counts are needed. "1,,3,4" has four fields but three numbers; "1,2,x,3,4" has four
  // numbers but five fields.
  if (fields.size() != 4 || v.size() != 4) {
    error = "a region is four whole numbers L,T,R,B, not \"" + text + "\"";
    return std::nullopt;
  }
  // The right and bottom edges lie outside the rectangle: 200,100,440,260 is 240 pixels wide and
  // 160 high, and equal edges would hold nothing.
  if (v[0] >= v[2] || v[1] >= v[3]) {
    error = "the region " + text + " holds no pixel: it needs L < R and T < B";
    return std::nullopt;
  }
  return PF_LRect{v[0], v[1], v[2], v[3]};
}

std::optional<std::pair<PF_RationalScale, PF_RationalScale>> ParseDownsample(
    const std::string& text, std::string& error) {
  const std::vector<std::string> fields = Split(text, ',');
  const auto x = Integer(fields[0], 1, MAX_DOWNSAMPLE);
  // With one field the height takes the width's factor. Three fields also land on `x` here, and
  // the count below refuses them.
  const auto y = fields.size() == 2 ? Integer(fields[1], 1, MAX_DOWNSAMPLE) : x;
  if (fields.size() > 2 || !x || !y) {
    error = "downsampling is X or X,Y, whole numbers from 1 to " + std::to_string(MAX_DOWNSAMPLE) +
            ", not \"" + text + "\"";
    return std::nullopt;
  }
  // The factor becomes the denominator: "2" gives 1/2 both ways, "4,2" gives 1/4 across and 1/2
  // down.
  return std::pair{PF_RationalScale{1, static_cast<A_u_long>(*x)},
                   PF_RationalScale{1, static_cast<A_u_long>(*y)}};
}

// The options write into `o` directly or through lambdas that hold it by reference, so `o` must
// stay at one address until the command line is parsed. Those added for render alone leave their
// fields at the initial values when `set` is another one.
void AddRenderOptions(CLI::App& command, RenderOptions& o, OptionSet set) {
  const bool render = set == OptionSet::RENDER;
  AddEffectOption(command, o.effect, "The effect module (Composite.so, Composite.aex)")
      ->check(CLI::Validator(CheckExistingFile, ""));
  AddInput(command, "--layer", o.layer, o.layer_frames, render,
           std::string("The effect's own layer, the bottom of the composite: PNG, OpenEXR, TIFF, "
                       "JPEG, DPX, Targa, Radiance HDR, PAM, PGM or PPM (`simhost --version` "
                       "lists this build's); - reads it from standard input") +
               (render ? "; or a sequence, plate.%04d.exr (%d unpadded), plate.####.exr or "
                         "plate.@@@@.exr, its "
                         "frames the files that match, numbered by the number in the name, "
                         "without gaps; its frames are the composition's"
                       : ""))
      ->required();
  AddInput(command, "--top", o.top, o.top_frames, render,
           std::string("\"Top Layer\", placed centre on centre; without it, the effect's own "
                       "layer; - reads it from standard input") +
               (render ? "; or a sequence, as --layer" : ""));
  // Taken as typed: whether the file has such a layer cannot be told from the name, so there is no
  // check at this point.
  command.add_option("--layer-channels", o.layer_channels,
                     "The layer of an OpenEXR --layer's channels to read (\"diffuse\" for "
                     "diffuse.R, diffuse.G, ...); by default its unnamed channels or its only "
                     "layer: a file of several is refused, listing them");
  command.add_option("--top-channels", o.top_channels,
                     "The same for an OpenEXR --top");
  if (render) {
    command
        .add_option(
            "--mode", o.mode,
            "\"Transfer Mode\": a menu name (\"Linear Light\", in any case, with '-', '_' or "
            "nothing between its words: linear-light, LinearLight) or an entry number (`simhost "
            "modes` lists them and their rules); a separator's entry gives the effect's layer "
            "alone")
        ->capture_default_str()
        ->transform(CLI::Validator(
            [](std::string& text) {
              // Refuses nothing: the transform is there to drop the spaces. The name is matched to
              // a menu entry later, through EntryOf, once there is a menu to match it against.
              text = Trimmed(text);
              return std::string();
            },
            ""))
        ->type_name("NAME|ENTRY");
  }
  // The bounds are doubles, so fractions such as 12.5 pass.
  command
      .add_option("--opacity", o.opacity,
                  render ? "\"Opacity\" in percent (the first frame's in a sequence)"
                         : "\"Opacity\" in percent, for every entry")
      ->capture_default_str()
      ->check(CheckedNumber(0.0, 100.0));
  // The transform has turned each accepted spelling into "on" or "off" before the callback runs,
  // which is why comparing with "on" is enough there.
  command
      .add_option_function<std::string>(
          "--rgb-only", [&o](const std::string& text) { o.rgb_only = text == "on"; },
          "\"RGB Only\": keep the effect layer's alpha; on or off (also true/false, 1/0, "
          "any case). Some modes ignore it (`simhost modes`)")
      ->default_str("on")
      ->transform(Switch());
  // Setting `o.depth` is what marks the depth as chosen by the user; CompositionOf treats an empty
  // one differently. "from the layers" is help text and is not parsed.
  command
      .add_option_function<int>(
          "--depth",
          [&o](int bits) { o.depth = pixels::DepthOfBits(bits).value_or(pixels::Depth::U8); },
          "The project's bits per channel: 8, 16 or 32 (float); inputs are converted. Default: "
          "the deepest of the layers' files that the output's type holds (float and half files "
          "give 32, 10 to 16-bit files 16, others 8), stated as the run starts; a note says "
          "when a layer is cut to a shallower depth, and how to keep it")
      ->default_str("from the layers")
      ->check(CLI::Validator(CheckDepth, "8|16|32"));
  command
      .add_option_function<std::string>(
          "--downsample",
          [&o](const std::string& text) {
            std::string error;
            // Both directions are assigned together from the parsed pair, so a single factor
            // replaces the old height factor as well as the width's.
            if (const auto parsed = ParseDownsample(text, error))
              std::tie(o.downsample_x, o.downsample_y) = *parsed;
          },
          "X[,Y]: render at 1/X of the width and 1/Y of the height, whole numbers from 1 "
          "to 64 (Y is X when left out)")
      ->default_str(DownsampleText(o.downsample_x, o.downsample_y))
      ->check(Parses(ParseDownsample, "X[,Y]"));
  AddParsed(command, "--par", o.par, ParseRatio, "N/D",
            "The effect layer's pixel aspect ratio N/D (the output's too)", RatioText(o.par));
  AddParsed(command, "--top-par", o.top_par, ParseRatio, "N/D",
            "The top layer's pixel aspect ratio N/D", RatioText(o.top_par));
  // No default is shown, and the region stays empty unless given; the rectangle then follows from
  // --bbox.
  AddParsed(command, "--region", o.region, ParseRegion, "L,T,R,B",
            "L,T,R,B: the rectangle requested, in the effect layer's pixels at the render's "
            "resolution; "
            "default: as --bbox says");
  // The origin in the help's example comes from placing centre on centre: (960 - 1280) / 2 = -160
  // across and (540 - 720) / 2 = -90 down.
  command
      .add_option_function<std::string>(
          "--bbox",
          [&o](const std::string& text) {
            // IsMember has admitted just the two words, so whatever is not "union" is "layer". A
            // third word would need a branch here too.
            o.bbox = text == "union" ? CompositionSettings::Bbox::UNION
                                     : CompositionSettings::Bbox::LAYER;
          },
          "The rectangle requested without --region, after Nuke's Merge: layer, the effect "
          "layer's own (the frame of a composition made from it), or union, everything the "
          "effect produces, both layers as placed. A 960x540 --layer under a 1280x720 --top "
          "gives 960x540 at (0,0) with layer, 1280x720 with its origin at (-160,-90) with union")
      ->default_str("layer")
      ->check(CLI::IsMember({"layer", "union"}));
  // These describe a composition over time. Their types differ on purpose: counts and frame
  // numbers are checked as whole numbers, the opacity as a floating-point one.
  if (render) {
    command
        .add_option("--frames", o.frames,
                    "With a still --layer: a composition of N frames, opacity animated linearly "
                    "from --opacity to --opacity-to, named OUT_0001.png ... (default: 1, or the "
                    "frames of a --top sequence, moved by --top-offset)")
        ->check(FrameCount());
    command
        .add_option("--first-frame", o.first_frame,
                    "With a still --layer: the number of the composition's first frame "
                    "(default: 1, or a --top sequence's first, moved by --top-offset)")
        ->check(CheckedNumber(0, FRAME_NUMBERS));
    command
        .add_option("--opacity-to", o.opacity_to,
                    "The composition's last frame's opacity in percent (default: --opacity)")
        ->check(CheckedNumber(0.0, 100.0));
    AddParsed(command, "--frame-range", o.frame_range, ParseFrameList, "A-B",
              "A-B (inclusive), A, or A-BxN (every Nth from A), joined by ',' as in oiiotool "
              "(1-7x3,20 is 1, 4, 7, 20): render only these frames of the composition, exactly "
              "as a run of all of them renders them (a render farm's chunk)");
    // The offset may be negative, which brings the top sequence forward: with K = -10, composition
    // frame 1 shows its frame 1 + 10 = 11.
    command
        .add_option("--top-offset", o.top_offset,
                    "Delays the --top sequence by K frames: its frame n - K is the top layer at "
                    "composition frame n (its frame 1 at 1001 for K = 1000); where it has no such "
                    "frame, the effect's layer is the output")
        ->capture_default_str()
        ->check(CheckedNumber(-FRAME_NUMBERS, FRAME_NUMBERS));
  }
  // At least 1: zero is refused and does not stand for a number picked by the program.
  command
      .add_option("--threads", o.threads,
                  render ? "Worker threads rendering the frames of a sequence, or reading "
                           "and writing one image's files in bands (PNG, JPEG, OpenEXR, TIFF, "
                           "DPX)"
                         : "Worker threads rendering the entries")
      ->capture_default_str()
      ->check(CheckedNumber(1, 256));
  command
      .add_option("--png-compression", o.png_compression,
                  "The deflate level of PNG outputs, on zlib's scale: 0 stores, 1 is the "
                  "fastest (ISA-L's igzip), 2 to 9 zlib's, 9 the smallest")
      ->capture_default_str()
      ->check(CheckedNumber(image::MIN_PNG_COMPRESSION, image::MAX_PNG_COMPRESSION));
  // "4G" is text for the help and is not parsed; the limit that applies without the option is the
  // initial value of `o.max_memory`, and the two have to be kept in step.
  AddParsed(command, "--max-memory", o.max_memory, image::ParseMemorySize, "SIZE",
            "The run's memory for pixels, in bytes or with K, M, G (1024-based): images "
            "whose pixels at the depth, with the worlds rendering them, need more are "
            "refused before they are decoded. The OpenImageIO module that reads TIFF, JPEG, "
            "DPX, Targa and HDR files adds about 130 MB of its own, not counted",
            "4G");
  command.add_flag(
      "--timing", o.timing,
      "Print the time the host spent drawing in its pixel services (fill, copy, transfer_rect)");
  command.add_flag("--quiet", o.quiet, "Print nothing but errors");
  command.add_flag("--json", o.json,
                   "Print one JSON object a line, for programs, as it happens: \"event\" is "
                   "\"output\" for each image written, once its file is there, \"progress\" "
                   "for each frame of a sequence ended (its \"frame\", whether it was "
                   "\"written\", the frames \"done\" and \"failed\" so far), \"sheet\" for "
                   "the sheet's page, \"timing\", \"note\", and \"result\" last, with the "
                   "exit status and any error");
  if (render) {
    command
        .add_option_function<std::string>(
            "-d,--data-type",
            [&o](const std::string& text) { o.data_type = image::SampleTypeNamed(text); },
            "The output's samples, as oiiotool names them: uint8, uint16, uint10 and uint12 "
            "(DPX), half (OpenEXR), float; the type must be written with them. Default: the "
            "effect layer's own where the output's type is written with them and they are of the "
            "run's depth (a half OpenEXR plate gives a half OpenEXR, a 10-bit DPX a 10-bit DPX), "
            "else the fewest bits of the type that keep the depth (OpenEXR: half at 8 bits, float "
            "at 16 and 32)")
        ->check(CLI::Validator(
            [](std::string& text) {
              // The check and the callback ask the same function, so a text that passes gives the
              // callback a sample type and not an empty value.
              return image::SampleTypeNamed(text)
                         ? std::string()
                         : text + " is none of " + image::SampleTypeNames();
            },
            "TYPE"));
    // Which names apply depends on the type of the output, which is another option, so the text is
    // passed on to the run as typed.
    command.add_option(
        "--compression", o.compression,
        "OpenEXR's compression: none, rle, zip, zips, piz, pxr24, b44, b44a, dwaa, dwab (with a "
        "level: dwaa:45); TIFF's: none, lzw, zip (deflate), packbits. Default: the effect "
        "layer's own where the output's type has it, else zip");
  }
  // Checked here for its own spelling; whether it goes with the chosen -o needs both options and
  // is left to CheckStreams.
  if (render) {
    command
        .add_option("--output-format", o.output_format,
                    "The format written to standard output (-o -): pam, png or exr; default pam")
        ->check(CLI::Validator(CheckOutputFormat, "pam|png|exr"));
  }
  // The same option names a file for render and a folder for a sheet, so the check and the type
  // shown in the help are switched together.
  command
      .add_option(
          "-o,--output", o.output,
          render ? "The output image, its type by extension, at the depth: .png, .pam (8 or 16 "
                   "bits), .tif/.tiff (8, 16 or float), .dpx (8, 10, 12 or 16), .jpg, .tga (8), "
                   ".hdr (float), .exr (half or float at any depth); a depth the type cannot hold "
                   "is refused (-d and --compression say how it is written). A downsampled output "
                   "records the aspect ratio of its pixels (--par times the downsampling across "
                   "over down). "
                   ".jpg and .hdr have no alpha: colour is written as it is. A build without the "
                   "image libraries (Windows) writes .pam only; - writes it to standard output "
                   "(a PAM, or --output-format), the messages going to standard error"
                 : "The folder for the images and index.html; made if missing, inside a folder "
                   "that exists. It is written whole, then put in place: an earlier sheet there "
                   "is replaced, a folder holding other files refused")
      ->required()
      ->check(
          CLI::Validator(render ? CheckOutputFile : CheckOutputFolder, render ? "FILE" : "DIR"));
}

CLI::App* AddCompositionCommand(CLI::App& app, const std::string& name,
                                const std::string& description, OptionSet set, RunFn run,
                                Console& console) {
  // Shared ownership, because this function returns before the command line is parsed, while the
  // options added below keep references into the object.
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand(name, description);
  AddRenderOptions(*command, *options, set);
  // The callback's copy of the pointer is what keeps the options alive after the return, so
  // replacing this callback would leave the registered options with dangling references. The
  // console is held by reference and must outlive `app`'s parse. CLI11 calls this after the
  // subcommand's options are processed, and the status goes into the console since the callback
  // returns nothing.
  command->callback([options, run, &console] { console.exit_code = run(*options, console); });
  return command;
}

// Needs more than a parsed command line: for an input named "-", `o.standard_input` must have been
// filled already, as RunRender does by calling ReadStandardInput first.
CompositionSettings CompositionOf(const RenderOptions& o) {
  CompositionSettings s;
  s.effect = o.effect;
  auto source = [&](const std::string& name,
                    const std::optional<FrameSequence>& frames) -> LayerSource {
    // Frames are asked for first: for a sequence `name` still holds the pattern, which would
    // otherwise be taken for the path of one file.
    if (frames)
      return *frames;
    if (IsStandardStream(name))
      return EncodedImage{o.standard_input, "standard input"};
    return std::filesystem::path(name);
  };
  s.layer = {source(o.layer, o.layer_frames), o.par, o.layer_channels};
  // Without --top, `s.top` stays empty rather than holding an empty path.
  if (!o.top.empty())
    s.top = LayerSettings{source(o.top, o.top_frames), o.top_par, o.top_channels};
  s.top_offset = o.top_offset;
  // Without --depth, U8 goes in here and the output's path goes along in `depth_for_output`. With
  // --depth that path stays empty, which keeps an explicit 8 apart from no choice at all.
  s.depth = o.depth.value_or(pixels::Depth::U8);
  if (!o.depth)
    s.depth_for_output = std::filesystem::path(o.output);
  s.downsample_x = o.downsample_x;
  s.downsample_y = o.downsample_y;
  s.region = o.region;
  s.bbox = o.bbox;
  s.rgb_only = o.rgb_only;
  s.max_memory = o.max_memory;
  s.threads = o.threads;
  return s;
}

// Written in the form ParseRatio reads, so a default shown in the help can be typed back: 2 over 1
// gives "2/1".
std::string RatioText(const PF_RationalScale& ratio) {
  return std::to_string(ratio.num) + "/" + std::to_string(ratio.den);
}

// The inverse of ParseDownsample. Its factors are denominators, the numerators being 1, so 1/2 and
// 1/2 give "2", and 1/4 and 1/2 give "4,2".
std::string DownsampleText(const PF_RationalScale& x, const PF_RationalScale& y) {
  return std::to_string(x.den) + (x.den == y.den ? "" : "," + std::to_string(y.den));
}

}  // namespace simhost::cli
