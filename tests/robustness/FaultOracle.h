// What the effect must do when a host call fails: the result it returns and
// the calls it may still make, read from the journal of the faulted command.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "HostApi.h"
#include "simhost/Journal.h"
#include "simhost/Results.h"

namespace robustness {

// What the faults injected into one command leave the effect to do.
struct Expected {
  PF_Err err = PF_Err_NONE;
  // Journal position of the first fault that ends the command; none when
  // every injected fault is one the effect works around.
  std::optional<std::size_t> ended_at;
};

// Faults the effect works around (a refused control keeps its default, a
// refused pixel-format query falls back to the world's flags, failures of
// give-back calls and of About's formatting are ignored, an input layer lent
// without a world is not copied) leave the command running; every other fault ends it with the
// injected code, 516 for a refused suite or an unknown pixel format, 4 for
// std::bad_alloc, or 0 where the effect documents the path as no error.
Expected ExpectedFor(const simhost::Journal& journal);

// Calls an effect may make after a fault that ended its command.
bool IsGiveBack(const simhost::Call& call);

// Checks `err` and the calls after the ending fault: "" when they are as
// documented, otherwise why not.
std::string CheckOutcome(const simhost::Journal& journal, PF_Err err);

// Known and left as it is: with the pixel-format query refused, an output
// whose world_flags do not say its depth (a float output always) is taken
// for 8-bit or 16-bit, so the stretched copy of the top layer goes to a
// world of another depth, which the host refuses. The effect passes the
// host's code up. True when that is all that went wrong in `r`.
bool IsKnownFormatFallback(const simhost::CommandResult& r);

}  // namespace robustness
