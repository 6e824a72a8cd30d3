// --mode against the effect's menu, once the effect has given it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Error.h"

namespace simhost::cli {

// The entry of `menu` ("Transfer Mode" as the host keeps it) for a name
// (as NameKey compares them: any case, spaces, '-' and '_' alike, and
// British "colour" for "color"), the host's own name of the mode an entry
// composites with where it differs ("alpha add"), or a number; nothing,
// with `error` (setting MODE) listing the modes, for anything else,
// pointing a compositor's word ("over", "normal") to its entry.
std::optional<A_long> EntryOf(const std::vector<std::string>& menu, const std::string& mode,
                              Error& error);

}  // namespace simhost::cli
