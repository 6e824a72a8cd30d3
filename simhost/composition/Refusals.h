// What the host refused the effect, in the user's terms: the host lends no
// world above its size limit, and the effect then reports "out of memory",
// which would read as if the machine had run out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "simhost/Results.h"

namespace simhost {

// Which world the host would not lend in a smart render, and how large it
// would have been: "the stretched top layer would be 1,280,000×720 pixels,
// more than the host lends (256 MiB a world)". The effect makes new worlds
// only for the stretched top layer; the output is both layers' union.
// Nothing when the host refused neither.
std::optional<std::string> RefusedWorldText(const std::vector<RefusedWorld>& refused,
                                            std::size_t max_world_bytes);

// "1,280,000".
std::string GroupedDigits(long long value);

}  // namespace simhost
