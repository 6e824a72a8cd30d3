/*
 * Turns a mistyped name or option into a helpful message. NameKey reduces spellings to a common
 * form, DidYouMean uses it to choose a suggestion, and UnknownOption walks the arguments to find
 * the first option the command does not know.
 */
#include "simhost/cli/Suggest.h"

#include <cctype>

#include "simhost/cli/Help.h"

namespace simhost::cli {

// "Color Burn", "color-burn" and "COLOR_BURN" all become "colorburn". The casts matter because
// isspace and tolower are undefined for negative char values.
std::string NameKey(const std::string& text) {
  std::string key;
  for (const char c : text) {
    if (c == ' ' || c == '-' || c == '_' || std::isspace(static_cast<unsigned char>(c)))
      continue;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
  const std::string key = NameKey(word);
  std::string begun;
  for (const std::string& name : names) {
    const std::string candidate = NameKey(name);
    // A name the word begins beats the nearest spelling, and the shortest such name wins: "--opac"
    // suggests "--opacity" over "--opacity-to". Keys under two characters are too vague to count
    // as a beginning.
    if (key.size() >= 2 && candidate.starts_with(key) &&
        (begun.empty() || NameKey(begun).size() > candidate.size()))
      begun = name;
  }
  const std::string nearest = begun.empty() ? Nearest(word, names) : begun;
  return nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)";
}

std::string UnknownOption(const CLI::App& command, const std::vector<std::string>& args) {
  std::vector<std::string> names;
  const auto options = command.get_options();
  for (const CLI::Option* option : options) {
    for (const std::string& name : option->get_lnames())
      names.push_back("--" + name);
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--")
      return {};
    // A lone "-" is a value, the standard stream, not an option.
    if (arg.size() < 2 || arg[0] != '-')
      continue;
    const bool long_name = arg.starts_with("--");
    // "--opacity=80" is looked up as "--opacity", and "-ofile" as "-o".
    const std::string name = long_name ? arg.substr(0, arg.find('=')) : arg.substr(0, 2);
    const CLI::Option* known = nullptr;
    for (const CLI::Option* option : options) {
      if (option->check_name(name))
        known = option;
    }
    if (!known) {
      if (!long_name && std::isdigit(static_cast<unsigned char>(arg[1])))
        continue;  // a negative number where a value may stand
      const std::string program =
          command.get_parent() ? "simhost " + command.get_name() : std::string("simhost");
      if (const CLI::App* parent = command.get_parent();
          parent && parent->get_option_no_throw(name))
        return "\"" + name + "\" is an option of simhost itself, not of " + program +
               ": simhost " + name;
      return "unknown option \"" + name + "\"" + DidYouMean(name, names) + "; " + program +
             " --help lists them";
    }
    const bool value_attached = long_name ? arg.find('=') != std::string::npos : arg.size() > 2;
    // Skipping a separate value keeps one that starts with a dash from being taken for an option.
    if (known->get_items_expected_max() > 0 && !value_attached)
      ++i;  // the option's value
  }
  return {};
}

}  // namespace simhost::cli
