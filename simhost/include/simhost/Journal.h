// The journal of one command: every host call the effect made, in order,
// with its arguments and the host's answer as values. Readers take the
// values (Int, Rect, String); the text, e.g.
//   copy(from=checkout0 to=output src=(0,0,150,80) dst=(15,10,165,90))
// is made from them for display and for test messages only.
// Worlds are named by how the host lent them: checkout<id>, output, new<n>.
// Handles are h<n>, numbered per host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "HostApi.h"
#include "simhost/Faults.h"

namespace simhost {

// A null pointer where the call takes a record, a world or a text.
struct Null {};
// A world or handle as the host names it, or "unknown" for a pointer the
// host never made; also a word the host answers with.
struct Label {
  std::string name;
};
// Text the effect passed: a suite name, a format, a parameter name.
struct Text {
  std::string text;
};
struct Hex {  // flags and kinds, shown in hexadecimal
  uint32_t bits;
};
struct Format {  // a pixel format, shown by name
  PF_PixelFormat format;
};
struct Version {
  A_long major;
  A_long minor;
};

using Value = std::variant<Null, int64_t, Hex, Format, Version, PF_LRect, PF_RationalScale,
                           PF_Pixel, Label, Text>;

std::string ValueText(const Value& value);
Value TextValue(const char* text);        // Null for a null pointer
Value RectValue(const PF_LRect* rect);    // Null for a null pointer
Value ColorValue(const PF_Pixel* color);  // Null for a null pointer

struct Arg {
  std::string key;
  Value value;
};

// Named values in the order the host recorded them.
class Values {
 public:
  Values() = default;
  Values(std::initializer_list<Arg> values) : items_(values) {}

  void Add(std::string key, Value value) { items_.push_back({std::move(key), std::move(value)}); }
  const Value* Find(std::string_view key) const;  // null when absent
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  // An integer, hexadecimal or pixel-format value; none when absent or of another kind.
  std::optional<int64_t> Int(std::string_view key) const;
  std::optional<PF_LRect> Rect(std::string_view key) const;
  // A text's characters or a label's name.
  std::optional<std::string> String(std::string_view key) const;
  std::string Shown(std::string_view key) const;  // one value as text; "" when absent
  std::string ToString() const;                   // k=v k=v
  bool empty() const { return items_.empty(); }
  const std::vector<Arg>& items() const { return items_; }

 private:
  std::vector<Arg> items_;
};

struct Call {
  Call() = default;
  Call(std::string call_name, Values call_args = {})
      : name(std::move(call_name)), args(std::move(call_args)) {}

  std::string name;
  Values args;
  Values result;                   // what the host answered, when worth reading (not part of Str)
  std::optional<Injection> fault;  // the injected fault
  bool can_fail = false;           // a FaultAction::FAIL would have applied to this call
  bool can_null = false;           // a FaultAction::NULL_RESULT would have applied

  std::string Str() const;       // name(k=v k=v)
  std::string ToString() const;  // Str() plus " -> result" and " [fault: ...]"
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

// Canonical texts of the host's values.
std::string RectText(const PF_LRect* rect);  // (l,t,r,b) or null
std::string RectText(const PF_LRect& rect);
std::string QuotedText(const char* text);                 // "…" with \r \n \" escaped, or null
std::string HexText(uint32_t value);                      // 0x0000002A
std::string RationalText(const PF_RationalScale& ratio);  // num/den

}  // namespace simhost
