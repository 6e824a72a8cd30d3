/*
 * Walks the words of a command line from left to right and returns a sentence for the first
 * problem met, or an empty string. Each word is matched to one of the command's options; an option
 * that takes a value also consumes the following word, unless the value is attached. Required
 * options are looked for after that walk, so a misplaced word is reported before a missing option.
 */
#include "simhost/cli/ArgumentCheck.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "simhost/cli/EffectOption.h"
#include "simhost/cli/Suggest.h"

namespace simhost::cli {
namespace {

constexpr const char* VALUES_FOLLOW = "each value follows the option it is for";

// Lets -5 stand as a value, while -o stays an option. The cast is needed because isdigit is
// undefined for negative char values.
bool IsNegativeNumber(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && std::isdigit(static_cast<unsigned char>(word[1]));
}

// The option that `word` names ("--mode", "--mode=x", "-o", "-ox.png"), or null.
const CLI::Option* OptionNamed(const CLI::App& command, const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || word == "--" || IsNegativeNumber(word))
    return nullptr;
  // For --mode=x the name is --mode, and for -ox.png it is -o; without an equals sign substr runs
  // to the end of the word.
  const std::string name = word.starts_with("--") ? word.substr(0, word.find('=')) : word.substr(0, 2);
  for (const CLI::Option* option : command.get_options()) {
    if (option->check_name(name))
      return option;
  }
  return nullptr;
}

bool ValueAttached(const std::string& word) {
  return word.starts_with("--") ? word.find('=') != std::string::npos : word.size() > 2;
}

std::string Help(const CLI::App& command) {
  return "simhost " + command.get_name() + " --help lists the options";
}

std::string Named(const CLI::Option& option) {
  return option.get_name();
}

}  // namespace

std::string WhatItTakes(const CLI::Option& option) {
  const std::string type = option.get_type_name();
  const std::size_t colon = type.find(':');
  if (colon == std::string::npos)
    return type;
  // A type name of "INT:1 to 8" splits into INT and "1 to 8" and reads "a whole number from 1 to
  // 8".
  const std::string kind = type.substr(0, colon), form = type.substr(colon + 1);
  if (kind == "FLOAT")
    return "a number from " + form;
  if (kind == "INT" && form.find(" to ") != std::string::npos)
    return "a whole number from " + form;
  return form;
}

std::string ArgumentProblem(const CLI::App& command, const std::vector<std::string>& args) {
  if (std::string unknown = UnknownOption(command, args); !unknown.empty())
    return unknown;
  if (std::any_of(args.begin(), args.end(),
                  [](const std::string& a) { return a == "-h" || a == "--help"; }))
    return {};
  // Counts by option, not by spelling, so the short and long names of one option add up. Options
  // without a value never reach the count and may be repeated.
  std::map<const CLI::Option*, int> given;
  const CLI::Option* before = nullptr;  // the option of the word before, its value taken
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      // What follows is positional, and no subcommand takes a positional word.
      if (i + 1 < args.size() && command.get_options([](const CLI::Option* o) {
                                   return o->get_positional();
                                 }).empty())
        return "unexpected \"" + args[i + 1] + "\" after --: " + VALUES_FOLLOW + "; " +
               Help(command);
      // The required options are still checked below.
      break;
    }
    const CLI::Option* option = OptionNamed(command, word);
    if (!option) {
      // For --mode 3 4, the 4 is answered with what --mode takes; a stray first word gets the
      // general sentence.
      const std::string why =
          !before ? std::string(VALUES_FOLLOW)
          : before->get_items_expected_max() == 0
              ? Named(*before) + " takes no value"
              : Named(*before) + " takes one value (" + WhatItTakes(*before) + ")";
      return "unexpected \"" + word + "\": " + why + "; " + Help(command);
    }
    before = option;
    if (option->get_items_expected_max() == 0)
      continue;
    if (++given[option] == 2)
      return Named(*option) + " is given twice; give it once (" + WhatItTakes(*option) + ")";
    if (ValueAttached(word))
      continue;
    if (i + 1 == args.size())
      return Named(*option) + " needs its value: " + WhatItTakes(*option);
    const std::string& next = args[i + 1];
    // Refuses --mode -o, but lets --mode -5 through, since a negative number names no option.
    if (OptionNamed(command, next))
      return Named(*option) + " took \"" + next + "\" as its value: give " + Named(*option) +
             " its value (" + WhatItTakes(*option) + ") before " + next;
    // Steps over the value, so that it is not judged as a word of its own.
    ++i;
  }
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_required() && !given.contains(option))
      return Named(*option) + " " + WhatItTakes(*option) + " is required" +
             (option->check_name("--effect") ? ": " + EffectNotFound() : "");
  }
  return {};
}

}  // namespace simhost::cli
