// The command's output record (PF_OutData) and the utility callback that
// writes text into it, sprintf. return_msg is followed by out_flags2 and a
// canary, so that a write past its 256 bytes shows. (The other utility
// callbacks, copy and fill, are pixel services: WorldService.)
#pragma once

#include <cstdarg>

#include "HostApi.h"
#include "simhost/core/CommandLog.h"

namespace simhost {

class UtilityService {
 public:
  UtilityService(CommandLog& log, PF_Cmd selector);

  PF_OutData& out() { return block_.out; }
  const PF_OutData& out_before() const { return out_before_; }
  void Lend();  // keeps the output record as it is when the effect is called

  A_long Sprintf(A_char* buffer, const A_char* format, va_list args);

  // return_msg zero-terminated, nothing written past it (About: out_flags2, then the canary).
  void CheckEnd();

 private:
  CommandLog& log_;
  PF_Cmd selector_;
  struct OutBlock {
    PF_OutData out;
    unsigned char canary[32];  // right after the output record: a write past it lands here
  } block_{};
  PF_OutData out_before_{};
};

}  // namespace simhost
