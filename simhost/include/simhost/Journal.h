// The journal of one command: every host call the effect made, in order,
// with its arguments in a canonical form, e.g.
//   copy(from=checkout0 to=output src=(0,0,150,80) dst=(15,10,165,90))
// Worlds are named by how the host lent them: checkout<id>, output, new<n>.
// Handles are h<n>, numbered per host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostApi.h"

namespace simhost {

struct Call {
  using Args = std::vector<std::pair<std::string, std::string>>;
  Call() = default;
  Call(std::string call_name, Args call_args = {})
      : name(std::move(call_name)), args(std::move(call_args)) {}

  std::string name;
  std::vector<std::pair<std::string, std::string>> args;
  std::string result;     // what the host answered, when worth reading (not part of Str)
  std::string fault;      // the injected fault, empty when none
  bool can_fail = false;  // a FaultAction::kFail would have applied to this call
  bool can_null = false;  // a FaultAction::kNullResult would have applied

  std::string Str() const;                      // name(k=v k=v)
  std::string ToString() const;                 // Str() plus " -> result" and " [fault]"
  std::string Arg(std::string_view key) const;  // "" when absent
  bool Has(std::string_view key) const;
};

class Journal {
 public:
  Call& Add(Call call);
  const std::vector<Call>& calls() const { return calls_; }
  std::size_t size() const { return calls_.size(); }
  bool empty() const { return calls_.empty(); }
  const Call& operator[](std::size_t i) const { return calls_[i]; }
  Call& back() { return calls_.back(); }

  std::vector<std::string> Names() const;
  std::vector<std::string> Strs() const;
  std::vector<Call> Find(std::string_view name) const;
  std::size_t Count(std::string_view name) const;
  bool FaultHit() const;
  std::string ToString() const;  // one numbered line per call

 private:
  std::vector<Call> calls_;
};

// Canonical argument texts.
std::string RectText(const PF_LRect* rect);  // (l,t,r,b) or null
std::string RectText(const PF_LRect& rect);
std::string QuotedText(const char* text);                 // "…" with \r \n \" escaped, or null
std::string HexText(uint32_t value);                      // 0x0000002A
std::string RationalText(const PF_RationalScale& ratio);  // num/den

}  // namespace simhost
