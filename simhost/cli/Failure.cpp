/*
 * Turns a composition error into a printable failure: a bad input to the layer saying "x" gives
 * status 2 and "--layer: x", while a setting not matched below adds no flag.
 */
#include "simhost/cli/Failure.h"

namespace simhost::cli {

Failure FailureOf(const CompositionError& error) {
  using Setting = CompositionError::Setting;
  const char* flag = error.setting == Setting::EFFECT   ? "--effect: "
                     : error.setting == Setting::LAYER  ? "--layer: "
                     : error.setting == Setting::TOP    ? "--top: "
                     : error.setting == Setting::REGION ? "--region: "
                                                        : "";
  return {error.kind == CompositionError::Kind::BAD_INPUT ? EXIT_BAD_INPUT : EXIT_EFFECT_FAILED,
          flag + error.message};
}

}  // namespace simhost::cli
