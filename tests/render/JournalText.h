// Slices of a command's journal as text, for comparing call sequences.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simhost/Journal.h"

namespace kx_test {

// The calls from the first one named `name` onward; empty when none is.
inline std::vector<std::string> CallsFromName(const simhost::Journal& journal,
                                              std::string_view name) {
  std::vector<std::string> calls;
  bool found = false;
  for (const simhost::Call& call : journal.calls()) {
    found = found || call.name == name;
    if (found)
      calls.push_back(call.Str());
  }
  return calls;
}

// The calls from the first one whose text is `call` onward.
inline std::vector<std::string> CallsFromCall(const simhost::Journal& journal,
                                              std::string_view call) {
  std::vector<std::string> calls;
  bool found = false;
  for (const simhost::Call& c : journal.calls()) {
    found = found || c.Str() == call;
    if (found)
      calls.push_back(c.Str());
  }
  return calls;
}

// The calls from the first one the host injected a fault into onward.
inline std::vector<std::string> CallsFromFault(const simhost::Journal& journal) {
  std::vector<std::string> calls;
  bool found = false;
  for (const simhost::Call& call : journal.calls()) {
    found = found || call.fault.has_value();
    if (found)
      calls.push_back(call.Str());
  }
  return calls;
}

// Each call's argument `key` as the journal shows it, for the calls named `name`.
inline std::vector<std::string> ArgsOf(const simhost::Journal& journal, std::string_view name,
                                       std::string_view key) {
  std::vector<std::string> args;
  for (const simhost::Call& call : journal.Find(name))
    args.push_back(call.args.Shown(key));
  return args;
}

// Each call's text or label argument `key` (unquoted), for the calls named `name`.
inline std::vector<std::string> StringsOf(const simhost::Journal& journal, std::string_view name,
                                          std::string_view key) {
  std::vector<std::string> strings;
  for (const simhost::Call& call : journal.Find(name))
    strings.push_back(call.args.String(key).value_or("(none)"));
  return strings;
}

}  // namespace kx_test
