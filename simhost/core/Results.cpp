/*
 * Compares a command's records from before and after byte by byte, and renders its outcome as
 * text.
 */
#include "simhost/Results.h"

#include <cstring>

namespace simhost {

bool CommandResult::OutDataUntouched() const {
  return std::memcmp(&out_before, &out_after, sizeof out_before) == 0;
}

// The sizes are compared first so that memcmp stays within both arrays; two empty arrays count as
// untouched without reaching memcmp.
bool CommandResult::ParamsUntouched() const {
  return params_before.size() == params_after.size() &&
         (params_before.empty() || std::memcmp(params_before.data(), params_after.data(),
                                               params_before.size() * sizeof(PF_ParamDef)) == 0);
}

std::string CommandResult::ToString() const {
  std::string text = command + " returned " + std::to_string(err) + "\n";
  if (problems.empty())
    text += "host checks: no problems\n";
  for (const std::string& p : problems)
    text += "problem: " + p + "\n";
  return text + "journal:\n" + journal.ToString();
}

}  // namespace simhost
