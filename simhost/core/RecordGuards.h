// Records the effect may read but must not write: each is copied when it is
// guarded and compared with that copy when the command ends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "simhost/core/CommandLog.h"

namespace simhost {

class RecordGuards {
 public:
  // `data` must stay valid until Check.
  void Guard(std::string what, const void* data, std::size_t size);
  void Check(CommandLog& log) const;  // a problem for every record written to

 private:
  struct GuardedBytes {
    std::string what;
    const void* data;
    std::vector<unsigned char> snapshot;
  };
  std::vector<GuardedBytes> guards_;
};

}  // namespace simhost
