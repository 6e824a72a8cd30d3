/*
 * Hands out suite tables by name and version and counts what is outstanding for each such pair.
 * Acquiring raises a count only when a table is really delivered, and releasing lowers it;
 * CheckEnd then reports what is left, so it must run after the command's last release.
 */
#include "simhost/core/SuiteService.h"

#include "simhost/core/Callbacks.h"

namespace simhost {
namespace {

Call SuiteCall(const char* call, const char* name, int32_t version) {
  return {call, {{"name", TextValue(name)}, {"version", int64_t{version}}}};
}

}  // namespace

SuiteService::SuiteService(CommandLog& log) : log_(log), basic_suite_(BasicSuite()) {}

SPErr SuiteService::AcquireSuite(const char* name, int32_t version, const void** suite) {
  const std::string suite_name = name ? name : "";
  auto fault = log_.Enter(SuiteCall("AcquireSuite", name, version),
                          {.can_fail = true, .can_null = true}, suite_name, version);
  // Only a FAIL fault ends the call here. A null-result fault goes on through the checks below, so
  // an unknown suite still gives kSPSuiteNotFoundError.
  if (fault && fault->action == FaultAction::FAIL)
    return fault->code;
  if (!name || !suite) {
    log_.Problem("AcquireSuite with a null name or result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const void* table = SuiteTable(suite_name, version);
  // Asking for a suite the host lacks is logged as a result, not as a problem.
  if (!table) {
    log_.Last().result = {{"found", int64_t{0}}};
    return kSPSuiteNotFoundError;
  }
  if (fault) {  // null result: success without a suite, nothing acquired
    *suite = nullptr;
    return 0;
  }
  *suite = table;
  ++held_[{suite_name, version}];
  return 0;
}

SPErr SuiteService::ReleaseSuite(const char* name, int32_t version) {
  const std::string suite_name = name ? name : "";
  // Released even when the call then fails or throws: the ledger shows what the effect did.
  int& count = held_[{suite_name, version}];
  // Taken before the decrement: releasing the last hold turns count from 1 to 0, yet the release
  // was valid. An unknown pair starts at 0 and stays there.
  const bool held = count > 0;
  if (held)
    --count;
  auto fault =
      log_.Enter(SuiteCall("ReleaseSuite", name, version), {.can_fail = true}, suite_name, version);
  if (!held) {
    log_.Problem("ReleaseSuite of \"" + suite_name + "\" version " + std::to_string(version) +
                 ", which is not acquired");
  }
  if (fault)
    return fault->code;
  return held ? 0 : PF_Err_BAD_CALLBACK_PARAM;
}

void SuiteService::UnusedSuiteFunction() {
  log_.Enter({"unsupported_suite_function"}, {.can_fail = false, .can_null = false});
  log_.Problem("called a suite function the host does not offer");
}

void SuiteService::CheckEnd() {
  for (const auto& [suite, count] : held_) {
    // Two acquires and one release leave 1 outstanding.
    if (count > 0) {
      log_.Problem("suite \"" + suite.first + "\" version " + std::to_string(suite.second) +
                   " acquired and not released (" + std::to_string(count) + " outstanding)");
    }
  }
}

}  // namespace simhost
