/*
 * Gives the effect an output record and a sprintf to write text with, then checks the record for
 * overruns. The constructor fills the canary, Lend must run just before the effect is called, and
 * CheckEnd afterwards compares the record with both.
 */
#include "simhost/core/UtilityService.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace simhost {
namespace {

constexpr unsigned char CANARY_BYTE = 0xC5;

}  // namespace

UtilityService::UtilityService(CommandLog& log, PF_Cmd selector) : log_(log), selector_(selector) {
  std::memset(block_.canary, CANARY_BYTE, sizeof block_.canary);
}

void UtilityService::Lend() {
  std::memcpy(static_cast<void*>(&out_before_), &block_.out, sizeof out_before_);
}

A_long UtilityService::Sprintf(A_char* buffer, const A_char* format, va_list args) {
  if (log_.Enter({"sprintf", {{"format", TextValue(format)}}}, {.can_fail = true}))
    return -1;
  if (!buffer || !format) {
    log_.Problem("sprintf with a null buffer or format");
    return -1;
  }
  va_list measure;
  // The measuring pass uses up the list it reads, so it gets a copy and args stays fresh for the
  // real write.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    log_.Problem("sprintf with a format it cannot use");
    return -1;
  }
  // The host's sprintf takes no length. Into return_msg the host knows the
  // room; it reports a longer text and writes only what fits.
  const char* msg = block_.out.return_msg;
  const bool into_msg = buffer >= msg && buffer < msg + sizeof block_.out.return_msg;
  if (into_msg) {
    const auto room = static_cast<std::size_t>(msg + sizeof block_.out.return_msg - buffer);
    // The zero byte needs a place too. From the start of return_msg room is 256: 255 characters
    // fit, while 300 are reported and cut to 255 plus the zero. The value returned is still the
    // full 300.
    if (static_cast<std::size_t>(length) + 1 > room) {
      log_.Problem("sprintf of " + std::to_string(length) +
                   " characters into return_msg, which has room for " + std::to_string(room - 1) +
                   ": a write past its 256 bytes");
    }
    std::vsnprintf(buffer, room, format, args);
  } else {
    std::vsprintf(buffer, format, args);
  }
  log_.Last().result = {{"length", int64_t{length}}};
  return length;
}

void UtilityService::CheckEnd() {
  for (unsigned char byte : block_.canary) {
    if (byte != CANARY_BYTE) {
      log_.Problem(
          "wrote past the end of the output record (return_msg's 256 bytes and out_flags2)");
      // One problem is enough, however many canary bytes changed.
      break;
    }
  }
  if (!std::memchr(block_.out.return_msg, 0, sizeof block_.out.return_msg))
    log_.Problem("return_msg holds no zero byte within its 256 bytes");
  // Limited to About, because other commands such as global setup may set out_flags2 on purpose.
  if (selector_ == PF_Cmd_ABOUT && block_.out.out_flags2 != out_before_.out_flags2) {
    log_.Problem(
        "About changed out_flags2, the field right after return_msg: a write past its 256 bytes");
  }
}

}  // namespace simhost
