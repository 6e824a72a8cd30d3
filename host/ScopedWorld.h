// Owner of one temporary world made through "PF World Suite" 2: made on
// request, disposed of when the owner goes out of scope, on every path. Must
// go out of scope before the suite cache it uses.
#pragma once

#include "HostApi.h"
#include "host/SuiteCache.h"

namespace kx {

class ScopedWorld {
 public:
  ScopedWorld(PF_ProgPtr effect_ref, SuiteCache& suites);
  ~ScopedWorld();
  ScopedWorld(const ScopedWorld&) = delete;
  ScopedWorld& operator=(const ScopedWorld&) = delete;

  // Disposes of a world already held (returning its error, making nothing),
  // then asks the host for a new one. A failure leaves the owner empty.
  PF_Err Create(A_long width, A_long height, PF_PixelFormat pixel_format, bool clear);

  // The world, or null when there is none or it has no pixel memory.
  PF_EffectWorld* Get();

  PF_Err Dispose();

  PF_PixelFormat pixel_format() const { return pixel_format_; }

 private:
  bool created_ = false;
  PF_ProgPtr effect_ref_;
  SuiteCache& suites_;
  PF_EffectWorld world_{};
  PF_PixelFormat pixel_format_ = PF_PixelFormat_INVALID;
};

}  // namespace kx
