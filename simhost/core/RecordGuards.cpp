/*
 * Compares whole records by memcmp, so a change in padding counts as a write, while a write that
 * puts the same bytes back goes unnoticed.
 */
#include "simhost/core/RecordGuards.h"

#include <cstring>
#include <utility>

namespace simhost {

void RecordGuards::Guard(std::string what, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  guards_.push_back({std::move(what), data, std::vector<unsigned char>(bytes, bytes + size)});
}

void RecordGuards::Check(CommandLog& log) const {
  for (const GuardedBytes& g : guards_) {
    if (std::memcmp(g.data, g.snapshot.data(), g.snapshot.size()) != 0)
      log.Problem("the effect wrote to " + g.what);
  }
}

}  // namespace simhost
