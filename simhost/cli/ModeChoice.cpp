#include "simhost/cli/ModeChoice.h"

#include <algorithm>
#include <cctype>

#include "simhost/Composition.h"
#include "simhost/cli/Suggest.h"

namespace simhost::cli {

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
  std::string names;
  std::vector<std::string> named;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (IsSeparator(menu[i]))
      continue;
    if (NameKey(menu[i]) == NameKey(mode))
      return static_cast<A_long>(i + 1);
    names += (names.empty() ? "" : ", ") + menu[i];
    named.push_back(menu[i]);
  }
  error = Error::BadInput(Setting::MODE, "unknown mode \"" + mode + "\"" +
                                             DidYouMean(mode, named) + "; the modes are " + names +
                                             " (or an entry number 1.." + count + ")");
  return std::nullopt;
}

}  // namespace simhost::cli
