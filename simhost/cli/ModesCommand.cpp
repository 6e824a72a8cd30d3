/*
 * Lists an effect's menu by trying it out: RunModes opens a composition on tiny blank layers,
 * renders each entry to see which host mode it reaches, and asks whether the RGB switch is greyed
 * for it. The findings are gathered as ModeEntry values, which ModesTable or ModesJson then turns
 * into text. AddModesCommand ties this to the command line and leaves the exit status in the
 * console.
 */
#include "simhost/cli/ModesCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <ostream>

#include "simhost/Composition.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/EffectOption.h"
#include "simhost/cli/ExistingFile.h"
#include "simhost/cli/Help.h"
#include "simhost/cli/Json.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::cli {
namespace {

// The layers the entries are rendered with: only the host mode is wanted.
constexpr int32_t PROBE_SIDE = 4;

// The lookup gives null for a mode without a name, which is replaced here because a std::string
// cannot be built from null.
std::string HostModeName(PF_TransferMode mode) {
  const char* name = pixels::TransferModeName(mode);
  return name ? name : "not drawn by the host";
}

// The width the rules are wrapped to under their entries, and their indent.
constexpr std::size_t RULE_COLUMNS = 80;
// The entry number takes five columns ("%5d") and two spaces follow, so 7 puts a rule right under
// the entry's name.
constexpr std::size_t RULE_INDENT = 7;

}  // namespace

std::string ModeRule(const std::optional<PF_TransferMode>& mode) {
  // No mode and a mode without a rule both end as the empty string, which the table takes as
  // nothing to print.
  const char* rule = mode ? pixels::TransferModeRule(*mode) : nullptr;
  return rule ? rule : "";
}

namespace {

}  // namespace

std::string ModesTable(const std::vector<ModeEntry>& entries) {
  std::string table = "entry  name                 host mode                    RGB Only\n";
  for (const ModeEntry& e : entries) {
    char line[160];
    if (e.separator) {
      // A separator prints fixed words instead of its menu text and leaves the last column empty.
      std::snprintf(line, sizeof line, "%5d  %-20s %s\n", static_cast<int>(e.number), "(separator)",
                    "none: the effect's layer alone");
    } else {
      const std::string host =
          e.host ? std::to_string(*e.host) + " (" + HostModeName(*e.host) + ")" : "none";
      std::snprintf(line, sizeof line, "%5d  %-20s %-28s %s\n", static_cast<int>(e.number),
                    e.name.c_str(), host.c_str(), e.rgb_only_applies ? "applies" : "ignored");
    }
    table += line;
    if (const std::string rule = ModeRule(e.host); !e.separator && !rule.empty())
      table += std::string(RULE_INDENT, ' ') + Wrapped(rule, RULE_COLUMNS, RULE_INDENT, RULE_INDENT) +
               "\n";
  }
  return table;
}

std::string ModesJson(const std::vector<ModeEntry>& entries) {
  std::string json = "[\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ModeEntry& e = entries[i];
    JsonObject entry;
    // Null marks what does not apply to a separator, while an entry whose mode has no rule gets an
    // empty string there. Raw takes these values because they are finished JSON: a number, a
    // quoted string, a literal or null.
    entry.Int("entry", e.number)
        .String("name", e.name)
        .Bool("separator", e.separator)
        .Raw("host_mode", e.host ? std::to_string(*e.host) : "null")
        .Raw("host_mode_name", e.host ? JsonString(HostModeName(*e.host)) : "null")
        .Raw("rgb_only_applies", e.separator ? "null" : e.rgb_only_applies ? "true" : "false")
        .Raw("rule", e.separator ? "null" : JsonString(ModeRule(e.host)));
    // JSON allows no comma after the last element, so the last entry gets none; an empty menu
    // gives "[" and "]" on two lines.
    json += "  " + entry.Text() + (i + 1 < entries.size() ? "," : "") + "\n";
  }
  return json + "]\n";
}

void AddModesCommand(CLI::App& app, Console& console) {
  // The options are shared with the callback because parsing fills them and runs it after this
  // function has returned. The console is held by reference and has to outlive the parse.
  auto options = std::make_shared<ModesOptions>();
  CLI::App* modes = app.add_subcommand(
      "modes",
      "List the effect's \"Transfer Mode\" menu: each entry's number and name, the host mode it "
      "composites with and whether \"RGB Only\" applies to it. --mode takes the number or the "
      "name");
  AddEffectOption(*modes, options->effect, "The effect module (Composite.so, Composite.aex)")
      ->check(CLI::Validator(CheckExistingFile, ""));
  modes->add_flag("--json", options->json,
                  "Print a JSON array, one object per entry: entry, name, separator, host_mode, "
                  "host_mode_name, rgb_only_applies, rule");
  SetExamples(*modes, {{"The menu of the effect simhost finds beside it", "simhost modes"},
                       {"The same as JSON", "simhost modes --json"}});
  modes->callback(
      [options, &console] { console.exit_code = RunModes(*options, console.out, console.err); });
}

int RunModes(const ModesOptions& options, std::ostream& out, std::ostream& err) {
  // One blank image serves as both layers, since the pixels do not matter here.
  const auto probe = std::make_shared<const image::Image>(
      image::Image::Blank(pixels::Depth::U8, PROBE_SIDE, PROBE_SIDE));
  CompositionSettings settings;
  settings.effect = options.effect;
  settings.layer = {probe};
  settings.top = LayerSettings{probe};
  Error error;
  std::unique_ptr<Composition> composition = Composition::Open(settings, error);
  if (!composition)
    return Report(FailureOf(error), err);
  std::vector<ModeEntry> entries;
  const std::vector<std::string>& menu = composition->menu();
  for (std::size_t i = 0; i < menu.size(); ++i) {
    ModeEntry e;
    // Entries count from 1, so menu[0] is entry 1.
    e.number = static_cast<A_long>(i + 1);
    e.name = menu[i];
    e.separator = IsSeparator(menu[i]);
    // Separators are rendered too, so a failure on one ends the command like a failure on a mode.
    const FrameResult frame = composition->Render({100.0, e.number, 0});
    if (frame.error)
      return Report(FailureOf(*frame.error), err);
    e.host = frame.host_mode;
    const std::optional<bool> greyed = composition->RgbOnlyGreyedFor(e.number, error);
    if (!greyed)
      return Report(FailureOf(error), err);
    e.rgb_only_applies = !*greyed;
    entries.push_back(e);
  }
  // Output starts only when every entry has succeeded, so a failure leaves `out` untouched.
  out << (options.json ? ModesJson(entries) : ModesTable(entries));
  return 0;
}

}  // namespace simhost::cli
