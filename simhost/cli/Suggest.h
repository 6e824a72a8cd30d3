// A forgiving command line: names as people type them, and the nearest name
// for one that is none ("did you mean ...?"), for options and their values
// alike.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace simhost::cli {

// A name as compared: case folded, with spaces, '-' and '_' dropped, so that
// "linear-light", "linear_light", "LinearLight" and " Linear Light " are the
// same name.
std::string NameKey(const std::string& text);

// " (did you mean \"NAME\"?)" for the one of `names` that `word` begins
// (the shortest), else for the nearest one a typing slip explains; empty
// when there is none.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);

// Before CLI11 parses (which names a missing required option first): the
// message for the first word of `args` (those after the subcommand's name)
// that has the form of an option and is none of `command`'s, with the
// nearest of them; empty when every option is known. A word after an option
// that takes a value is that value, whatever it looks like ("-", "-5,0,9,9").
std::string UnknownOption(const CLI::App& command, const std::vector<std::string>& args);

}  // namespace simhost::cli
