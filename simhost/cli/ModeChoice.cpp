#include "simhost/cli/ModeChoice.h"

#include <algorithm>
#include <cctype>

#include "simhost/Composition.h"

namespace simhost::cli {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<A_long> EntryOf(const std::vector<std::string>& menu, const std::string& mode,
                              Failure& failure) {
  const bool number = !mode.empty() && std::all_of(mode.begin(), mode.end(), [](unsigned char ch) {
    return std::isdigit(ch) != 0;
  });
  const std::string count = std::to_string(menu.size());
  if (number) {
    const long entry = mode.size() <= 6 ? std::stol(mode) : 0;
    if (entry >= 1 && entry <= static_cast<long>(menu.size()))
      return static_cast<A_long>(entry);
    failure = {EXIT_BAD_INPUT, "--mode: the menu has entries 1.." + count + ", not " + mode};
    return std::nullopt;
  }
  std::string names;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (IsSeparator(menu[i]))
      continue;
    if (Lower(menu[i]) == Lower(mode))
      return static_cast<A_long>(i + 1);
    names += (names.empty() ? "" : ", ") + menu[i];
  }
  failure = {EXIT_BAD_INPUT, "--mode: unknown mode \"" + mode + "\"; the modes are " + names +
                                 " (or an entry number 1.." + count + ")"};
  return std::nullopt;
}

}  // namespace simhost::cli
