// The one boundary where exceptions become host error codes, around both
// exports: nothing leaves the library as an exception.
#pragma once

#include <new>

#include "HostApi.h"

namespace kx {

// Runs `body` and returns its code; an exception that escapes it becomes 4
// for memory exhaustion, the code of the error-code exception (a PF_Err
// thrown by the suite cache), and 516 for anything else. Whatever `body`
// built on its stack has been destroyed before the code is returned.
template <typename Body>
PF_Err Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (const PF_Err& code) {
    return code;
  } catch (...) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
}

}  // namespace kx
