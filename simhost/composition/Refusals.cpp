/*
 * Words the host's refusal to lend a world as a message with the size asked for and the limit.
 */
#include "simhost/composition/Refusals.h"

#include <cstdlib>

namespace simhost {

std::string GroupedDigits(long long value) {
  const std::string digits = std::to_string(std::llabs(value));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 1280000 gets one with 6 left and
    // one with 3 left.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  return (value < 0 ? "-" : "") + grouped;
}

std::optional<std::string> RefusedWorldText(const std::vector<RefusedWorld>& refused,
                                            std::size_t max_world_bytes) {
  // Shifting by 20 turns bytes into whole MiB: 268435456 becomes 256.
  const std::string limit = ", more than the host lends (" +
                            GroupedDigits(static_cast<long long>(max_world_bytes >> 20)) +
                            " MiB a world)";
  auto size = [](const RefusedWorld& world) {
    return GroupedDigits(world.width) + "\u00d7" + GroupedDigits(world.height) + " pixels";
  };
  // The whole list is searched for a new world first, so that one wins even over an output refused
  // earlier.
  for (const RefusedWorld& world : refused) {
    if (world.kind == RefusedWorld::Kind::NEW)
      return "the stretched top layer would be " + size(world) + limit;
  }
  for (const RefusedWorld& world : refused) {
    if (world.kind == RefusedWorld::Kind::OUTPUT)
      return "the output, both layers' union, would be " + size(world) + limit;
  }
  return std::nullopt;
}

}  // namespace simhost
