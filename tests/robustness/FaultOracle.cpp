/*
 * Judges a faulted command purely from its journal, the ordered record of its host calls.
 * ExpectedFor walks the journal to the first fault that ends the command, asking Ends what each
 * fault should lead to, and CheckOutcome compares that with the returned code and the calls that
 * followed. IsKnownFormatFallback separately recognises one tolerated failure. Nothing is kept
 * between calls, so the verdict depends only on the journal's order and contents.
 */
#include "tests/robustness/FaultOracle.h"

#include <string_view>

namespace robustness {
namespace {

bool Named(const simhost::Call& call, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (call.name == name)
      return true;
  }
  return false;
}

// The render's pixel-format query acquires "PF World Suite" outside the
// suite cache before any control is read or the output cleared.
bool IsFormatQuery(const simhost::Journal& journal, std::size_t at) {
  const simhost::Call& call = journal[at];
  if (call.name != "AcquireSuite" || call.args.String("name") != "PF World Suite")
    return false;
  // Order alone tells this acquisition from a later one of the same suite: once a control was
  // checked out, a fill made or a world created, a refusal counts as an ordinary refused suite and
  // ends the command.
  for (std::size_t i = 0; i < at; ++i) {
    if (Named(journal[i], {"checkout_param", "fill", "PF_NewWorld"}))
      return false;
  }
  return true;
}

// The result a fault gives the command, or nothing when the command goes on.
std::optional<PF_Err> Ends(const simhost::Journal& journal, std::size_t at,
                           const simhost::Injection& fault) {
  const simhost::Call& call = journal[at];
  switch (fault.action) {
    case simhost::FaultAction::FAIL:
      if (call.name == "AcquireSuite") {
        if (IsFormatQuery(journal, at))
          return std::nullopt;
        return PF_Err_BAD_CALLBACK_PARAM;
      }
      if (call.name == "PF_GetPixelFormat")
        return PF_Err_BAD_CALLBACK_PARAM;
      // About's formatting is not examined: the reply is then what the buffers hold.
      if (Named(call, {"checkout_param", "checkin_param", "sprintf"}) || IsGiveBack(call))
        return std::nullopt;
      return fault.code;
    case simhost::FaultAction::NULL_RESULT:
      if (call.name == "AcquireSuite") {
        if (IsFormatQuery(journal, at))
          return std::nullopt;
        return PF_Err_BAD_CALLBACK_PARAM;
      }
      if (call.name == "checkout_layer_pixels" && call.args.Int("id") == 0)
        return std::nullopt;
      // Zero here is still an ending: unlike nullopt, it allows only give-back calls afterwards.
      return PF_Err_NONE;
    case simhost::FaultAction::THROW_BAD_ALLOC:
      // Owners give back in their destructors and swallow what the host throws.
      if (Named(call, {"ReleaseSuite", "checkin_layer_pixels", "PF_DisposeWorld"}))
        return std::nullopt;
      // The two handle calls are not in the list above, so a throw from either one ends the
      // command, though a plain failure of them does not.
      return PF_Err_OUT_OF_MEMORY;
  }
  return std::nullopt;
}

}  // namespace

bool IsGiveBack(const simhost::Call& call) {
  return Named(call, {"ReleaseSuite", "checkin_layer_pixels", "PF_DisposeWorld",
                      "host_unlock_handle", "host_dispose_handle"});
}

Expected ExpectedFor(const simhost::Journal& journal) {
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (!journal[i].fault)
      continue;
    // Tests whether a result is present, not its value, so an ending with code 0 stops the search
    // too. With a refused checkout_param at index 2 and a failed fill at index 6, the first is
    // passed over and ended_at is 6.
    if (const std::optional<PF_Err> err = Ends(journal, i, *journal[i].fault)) {
      return Expected{*err, i};
    }
  }
  return Expected{};
}

std::string CheckOutcome(const simhost::Journal& journal, PF_Err err) {
  const Expected expected = ExpectedFor(journal);
  std::string why;
  if (err != expected.err) {
    why += "result " + std::to_string(err) + ", expected " + std::to_string(expected.err);
    // Positions count from 0 and the messages from 1, so ended_at 6 prints as call 7.
    if (expected.ended_at)
      why += " (fault at call " + std::to_string(*expected.ended_at + 1) + ")";
    why += "; ";
  }
  if (expected.ended_at) {
    for (std::size_t i = *expected.ended_at + 1; i < journal.size(); ++i) {
      if (!IsGiveBack(journal[i])) {
        why += "call " + std::to_string(i + 1) + " " + journal[i].name +
               " after the fault at call " + std::to_string(*expected.ended_at + 1) + "; ";
        break;
      }
    }
  }
  return why;
}

bool IsKnownFormatFallback(const simhost::CommandResult& r) {
  // A run without problems is not the known case, even if its format query was faulted.
  if (r.problems.empty())
    return false;
  for (const std::string& problem : r.problems) {
    if (problem.find("copy between worlds of different pixel formats") == std::string::npos)
      return false;
  }
  const simhost::Journal& journal = r.journal;
  for (std::size_t i = 0; i < journal.size(); ++i) {
    // The first format query decides; later ones are not looked at.
    if (IsFormatQuery(journal, i))
      return journal[i].fault.has_value();
  }
  return false;
}

}  // namespace robustness
