// `simhost modes --effect PATH`: the effect's "Transfer Mode" menu as the
// host learns it from the module: each entry's number and name, the host
// mode the effect composites with (found by rendering the entry) and whether
// "RGB Only" applies to it (the effect greys the switch out when it does
// not); as a table or, with --json, as a JSON array.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"

#include "simhost/cli/Console.h"

namespace CLI {
class App;
}

namespace simhost::cli {

struct ModesOptions {
  std::string effect;
  bool json = false;
};

struct ModeEntry {
  A_long number = 0;
  std::string name;                     // as the menu holds it, "(-" for a separator
  bool separator = false;               // composites nothing: no host mode, no "RGB Only"
  std::optional<PF_TransferMode> host;  // the mode transfer_rect was given
  bool rgb_only_applies = false;
};

// How the host mode combines the two layers and how the opacity enters, in
// one line; empty for none or a mode the host does not draw.
std::string ModeRule(const std::optional<PF_TransferMode>& mode);

void AddModesCommand(CLI::App& app, Console& console);

// Exit status 0; 2 when the module cannot be used; 1 when the effect fails.
int RunModes(const ModesOptions& options, std::ostream& out, std::ostream& err);

std::string ModesTable(const std::vector<ModeEntry>& entries);
std::string ModesJson(const std::vector<ModeEntry>& entries);

}  // namespace simhost::cli
