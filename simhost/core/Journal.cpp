#include "simhost/Journal.h"

#include <algorithm>
#include <cstdio>

namespace simhost {

std::string Call::Str() const {
  std::string text = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0)
      text += ' ';
    text += args[i].first + "=" + args[i].second;
  }
  return text + ")";
}

std::string Call::ToString() const {
  std::string text = Str();
  if (!result.empty())
    text += " -> " + result;
  if (!fault.empty())
    text += " [fault: " + fault + "]";
  return text;
}

std::string Call::Arg(std::string_view key) const {
  for (const auto& [k, v] : args) {
    if (k == key)
      return v;
  }
  return {};
}

bool Call::Has(std::string_view key) const {
  return std::any_of(args.begin(), args.end(), [&](const auto& a) { return a.first == key; });
}

Call& Journal::Add(Call call) {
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
  return std::any_of(calls_.begin(), calls_.end(), [](const Call& c) { return !c.fault.empty(); });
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
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  return buffer;
}

std::string RationalText(const PF_RationalScale& ratio) {
  return std::to_string(ratio.num) + "/" + std::to_string(ratio.den);
}

}  // namespace simhost
