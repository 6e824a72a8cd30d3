// The words of a subcommand checked before CLI11 parses them, so that every
// refusal of the command line is said in the program's words, naming the
// option and what it takes (CLI11 would say "At Most 1 required but
// received 2", or take the next flag as a value and then miss that flag).
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace simhost::cli {

// The message for the first problem of `args` (the words after the
// subcommand's name), or empty when CLI11 may parse them: an unknown option
// (UnknownOption), an option given twice, an option whose value is missing
// or is another of its options ("--mode -o"), a word that is no option nor
// any option's value, a required option missing. Nothing is checked when
// the help is asked for.
std::string ArgumentProblem(const CLI::App& command, const std::vector<std::string>& args);

// What `option` takes, as its help shows it: "FILE", "A-B", "a number from
// 0 to 100".
std::string WhatItTakes(const CLI::Option& option);

}  // namespace simhost::cli
