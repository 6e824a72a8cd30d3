#include "simhost/cli/ModeChoice.h"

#include <algorithm>
#include <cctype>

#include "simhost/Composition.h"
#include "simhost/cli/Suggest.h"

namespace simhost::cli {
namespace {

// Other names of the field for menu entries.
struct FieldWord {
  const char* word;
  const char* entry;
  bool accepted;  // else only suggested: the word may mean more than the entry
};
constexpr FieldWord FIELD_WORDS[] = {
    {"alpha add", "Add Alpha", true},  // the host's name of the mode (`simhost modes`)
    {"over", "In front", false},       // Porter-Duff's, and a compositor's default
    {"normal", "In front", false},     // an editor's default layer mode
};

// NameKey with the British spelling folded: "Colour Dodge" is "Color Dodge".
std::string ModeKey(const std::string& text) {
  std::string key = NameKey(text);
  for (std::size_t at; (at = key.find("colour")) != std::string::npos;)
    key.erase(at + 4, 1);
  return key;
}

const FieldWord* FieldWordOf(const std::string& mode) {
  for (const FieldWord& word : FIELD_WORDS) {
    if (ModeKey(word.word) == ModeKey(mode))
      return &word;
  }
  return nullptr;
}

}  // namespace

std::optional<A_long> EntryOf(const std::vector<std::string>& menu, const std::string& mode,
                              Error& error) {
  const bool number = !mode.empty() && std::all_of(mode.begin(), mode.end(), [](unsigned char ch) {
    return std::isdigit(ch) != 0;
  });
  const std::string count = std::to_string(menu.size());
  if (number) {
    const long entry = mode.size() <= 6 ? std::stol(mode) : 0;
    if (entry >= 1 && entry <= static_cast<long>(menu.size()))
      return static_cast<A_long>(entry);
    error = Error::BadInput(Setting::MODE, "the menu has entries 1.." + count + ", not " + mode);
    return std::nullopt;
  }
  const FieldWord* field = FieldWordOf(mode);
  const std::string key = field && field->accepted ? ModeKey(field->entry) : ModeKey(mode);
  std::string names;
  std::vector<std::string> named;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (IsSeparator(menu[i]))
      continue;
    if (ModeKey(menu[i]) == key)
      return static_cast<A_long>(i + 1);
    names += (names.empty() ? "" : ", ") + menu[i];
    named.push_back(menu[i]);
  }
  const std::string suggestion =
      field ? " (did you mean \"" + std::string(field->entry) + "\"?)" : DidYouMean(mode, named);
  error = Error::BadInput(Setting::MODE, "unknown mode \"" + mode + "\"" + suggestion +
                                             "; the modes are " + names +
                                             " (or an entry number 1.." + count + ")");
  return std::nullopt;
}

}  // namespace simhost::cli
