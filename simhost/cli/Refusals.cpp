/*
 * Words the reason when a frame needs a larger world than the host lends: the journal is searched
 * first for a refused allocation, then the output's own size is worked out.
 */
#include "simhost/cli/Refusals.h"

#include <cstdlib>

namespace simhost::cli {

std::string GroupedDigits(long long value) {
  // The sign is taken off first so that it does not count as a digit.
  const std::string digits = std::to_string(std::llabs(value));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gets one before the 2 and
    // one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  return (value < 0 ? "-" : "") + grouped;
}

std::optional<std::string> RefusedWorldText(const Journal& render_journal,
                                            const PF_LRect& output_rect,
                                            std::size_t bytes_per_pixel,
                                            std::size_t max_world_bytes) {
  const std::string limit = ", more than the host lends (" +
                            GroupedDigits(static_cast<long long>(max_world_bytes >> 20)) +
                            " MiB a world)";
  auto size = [](long long width, long long height) {
    return GroupedDigits(width) + "\u00d7" + GroupedDigits(height) + " pixels";
  };
  for (const Call& call : render_journal.Find("PF_NewWorld")) {
    if (call.result.Int("out_of_memory") == 1) {
      return "the stretched top layer would be " +
             size(call.args.Int("width").value_or(0), call.args.Int("height").value_or(0)) + limit;
    }
  }
  // Widened before subtracting, as the difference of two 32-bit edges may not fit in 32 bits.
  const long long width = static_cast<long long>(output_rect.right) - output_rect.left;
  const long long height = static_cast<long long>(output_rect.bottom) - output_rect.top;
  // The product is taken in double because width, height and pixel size multiplied could overflow
  // 64 bits. An empty rectangle is never named as the cause.
  if (width > 0 && height > 0 &&
      static_cast<double>(width) * static_cast<double>(height) *
              static_cast<double>(bytes_per_pixel) >
          static_cast<double>(max_world_bytes)) {
    return "the output, both layers' union, would be " + size(width, height) + limit;
  }
  return std::nullopt;
}

}  // namespace simhost::cli
