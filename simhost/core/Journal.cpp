/*
 * Turns recorded host calls into text and answers questions about them. A Value is written by
 * visiting it with ValueTexts, Values joins such texts as key=value pairs, Call puts them in
 * brackets after its name, and Journal numbers the calls. The typed getters give nothing when the
 * key is missing or the value is of another kind.
 */
#include "simhost/Journal.h"

#include <algorithm>
#include <cstdio>

#include "simhost/Describe.h"

namespace simhost {
namespace {

// Visiting needs an overload that accepts each kind a Value can hold, so a new kind without one
// does not compile.
struct ValueTexts {
  std::string operator()(const Null&) const { return "null"; }
  std::string operator()(int64_t n) const { return std::to_string(n); }
  std::string operator()(const Hex& h) const { return HexText(h.bits); }
  std::string operator()(const Format& f) const { return PixelFormatText(f.format); }
  std::string operator()(const Version& v) const {
    return std::to_string(v.major) + "." + std::to_string(v.minor);
  }
  std::string operator()(const PF_LRect& r) const { return RectText(r); }
  std::string operator()(const PF_RationalScale& r) const { return RationalText(r); }
  // Alpha comes first: opaque red reads (255,255,0,0).
  std::string operator()(const PF_Pixel& c) const {
    return "(" + std::to_string(c.alpha) + "," + std::to_string(c.red) + "," +
           std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
  }
  std::string operator()(const Label& l) const { return l.name; }
  // Quoted, unlike a Label, so the text null cannot be mistaken for a null value. Text after an
  // embedded zero byte is not shown.
  std::string operator()(const Text& t) const { return QuotedText(t.text.c_str()); }
};

}  // namespace

std::string ValueText(const Value& value) {
  return std::visit(ValueTexts{}, value);
}

// A null pointer stays distinct from an empty text, which shows as a pair of quotes.
Value TextValue(const char* text) {
  return text ? Value{Text{text}} : Value{Null{}};
}
Value RectValue(const PF_LRect* rect) {
  return rect ? Value{*rect} : Value{Null{}};
}
Value ColorValue(const PF_Pixel* color) {
  return color ? Value{*color} : Value{Null{}};
}

// With a repeated key the first one wins. The pointer leads into this object's own items, so it
// must not be kept beyond them.
const Value* Values::Find(std::string_view key) const {
  for (const Arg& a : items_) {
    if (a.key == key)
      return &a.value;
  }
  return nullptr;
}

// Plain integers, bit patterns and pixel formats all count as numbers here. Nothing is parsed out
// of text.
std::optional<int64_t> Values::Int(std::string_view key) const {
  const Value* v = Find(key);
  if (!v)
    return std::nullopt;
  if (const auto* n = std::get_if<int64_t>(v))
    return *n;
  if (const auto* h = std::get_if<Hex>(v))
    return h->bits;
  if (const auto* f = std::get_if<Format>(v))
    return f->format;
  return std::nullopt;
}

std::optional<PF_LRect> Values::Rect(std::string_view key) const {
  const Value* v = Find(key);
  const auto* r = v ? std::get_if<PF_LRect>(v) : nullptr;
  return r ? std::optional<PF_LRect>(*r) : std::nullopt;
}

// Gives the bare characters, without the quotes and escapes that Shown adds.
std::optional<std::string> Values::String(std::string_view key) const {
  const Value* v = Find(key);
  if (!v)
    return std::nullopt;
  if (const auto* t = std::get_if<Text>(v))
    return t->text;
  if (const auto* l = std::get_if<Label>(v))
    return l->name;
  return std::nullopt;
}

// A missing key gives an empty string, while a key holding a null value gives null.
std::string Values::Shown(std::string_view key) const {
  const Value* v = Find(key);
  return v ? ValueText(*v) : std::string{};
}

std::string Values::ToString() const {
  std::string text;
  for (const Arg& a : items_) {
    if (!text.empty())
      text += ' ';
    text += a.key + "=" + ValueText(a.value);
  }
  return text;
}

// Leaves out the result and the fault, so a call reads the same whether or not it was made to
// fail.
std::string Call::Str() const {
  return name + "(" + args.ToString() + ")";
}

// A checkout of the output that yields no world reads: checkout_output() -> world=null. A fault
// follows in square brackets.
std::string Call::ToString() const {
  std::string text = Str();
  if (!result.empty())
    text += " -> " + result.ToString();
  if (fault)
    text += " [fault: " + fault->Describe() + "]";
  return text;
}

Call& Journal::Add(Call call) {
  // The reference returned is to the stored call, so a result filled in through it shows up in the
  // journal.
  calls_.push_back(std::move(call));
  return calls_.back();
}

std::vector<std::string> Journal::Names() const {
  std::vector<std::string> names;
  for (const Call& c : calls_)
    names.push_back(c.name);
  return names;
}

std::vector<std::string> Journal::Strs() const {
  std::vector<std::string> strs;
  for (const Call& c : calls_)
    strs.push_back(c.Str());
  return strs;
}

// Returns copies in call order, which later changes to the journal do not touch.
std::vector<Call> Journal::Find(std::string_view name) const {
  std::vector<Call> found;
  for (const Call& c : calls_) {
    if (c.name == name)
      found.push_back(c);
  }
  return found;
}

std::size_t Journal::Count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

bool Journal::FaultHit() const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [](const Call& c) { return c.fault.has_value(); });
}

std::string Journal::ToString() const {
  std::string text;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    text += std::to_string(i + 1) + ". " + calls_[i].ToString() + "\n";
  }
  return text.empty() ? "(no host calls)\n" : text;
}

std::string RectText(const PF_LRect* rect) {
  return rect ? RectText(*rect) : "null";
}

std::string RectText(const PF_LRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Line breaks are escaped so that a call stays on one line of the journal. The backslash is
// escaped as well, which keeps a real line break apart from a backslash followed by n.
std::string QuotedText(const char* text) {
  if (!text)
    return "null";
  std::string quoted = "\"";
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '\r':
        quoted += "\\r";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      default:
        quoted += *p;
    }
  }
  return quoted + "\"";
}

std::string HexText(uint32_t value) {
  // The prefix, eight digits and the closing zero take 11 of the 16 bytes. The value 255 gives
  // 0x000000FF.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  return buffer;
}

// The ratio is not reduced: 10 over 20 reads 10/20.
std::string RationalText(const PF_RationalScale& ratio) {
  return std::to_string(ratio.num) + "/" + std::to_string(ratio.den);
}

}  // namespace simhost
