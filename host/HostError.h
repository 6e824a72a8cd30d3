// The one exception the effect raises: its object is a host error code.
// MainEntry turns it back into that code.
#pragma once

#include "HostApi.h"

namespace kx {

[[noreturn]] inline void ThrowHostError(PF_Err code) {
  throw PF_Err{code};
}

}  // namespace kx
