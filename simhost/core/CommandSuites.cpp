// The basic suite: acquisition and release with per-command accounting.
#include "simhost/core/Callbacks.h"
#include "simhost/core/Command.h"

namespace simhost {

SPErr Command::AcquireSuite(const char* name, int32_t version, const void** suite) {
  const std::string suite_name = name ? name : "";
  auto fault =
      Enter({"AcquireSuite", {{"name", QuotedText(name)}, {"version", std::to_string(version)}}},
            true, true, suite_name, version);
  if (fault && fault->action == FaultAction::kFail)
    return fault->code;
  if (!name || !suite) {
    Problem("AcquireSuite with a null name or result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const void* table = SuiteTable(suite_name, version);
  if (!table) {
    Last().result = "not found";
    return kSPSuiteNotFoundError;
  }
  if (fault) {  // null result: success without a suite, nothing acquired
    *suite = nullptr;
    return 0;
  }
  *suite = table;
  ++suites_[{suite_name, version}];
  return 0;
}

SPErr Command::ReleaseSuite(const char* name, int32_t version) {
  const std::string suite_name = name ? name : "";
  // Released even when the call then fails or throws: the ledger shows what the effect did.
  int& count = suites_[{suite_name, version}];
  const bool held = count > 0;
  if (held)
    --count;
  auto fault =
      Enter({"ReleaseSuite", {{"name", QuotedText(name)}, {"version", std::to_string(version)}}},
            true, false, suite_name, version);
  if (!held) {
    Problem("ReleaseSuite of \"" + suite_name + "\" version " + std::to_string(version) +
            ", which is not acquired");
  }
  if (fault)
    return fault->code;
  return held ? 0 : PF_Err_BAD_CALLBACK_PARAM;
}

void Command::UnusedSuiteFunction() {
  Enter({"unsupported_suite_function", {}}, false, false);
  Problem("called a suite function the host does not offer");
}

}  // namespace simhost
