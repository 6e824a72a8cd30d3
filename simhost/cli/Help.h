// The program's help: CLI11's layout with every line wrapped to the
// terminal's width, each subcommand's examples at its end, and the names of
// the subcommands for a word that is none of them.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace simhost::cli {

// `text` broken at spaces into lines of at most `width` columns (a longer
// word stands alone), the first line starting at `first_column`, the rest
// indented by `indent`; "\n" in `text` starts a new line. No final newline.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t first_column,
                    std::size_t indent);

class WrappingFormatter : public CLI::Formatter {
 public:
  explicit WrappingFormatter(std::size_t columns);

  std::string make_option(const CLI::Option* option, bool is_positional) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;

 private:
  std::string Entry(const std::string& name, const std::string& description) const;
  std::size_t columns_;
};

// The help's formatter for `app`, to be set before its subcommands are added
// (they share it), wrapping to the width of the terminal on stdout.
void UseWrappingHelp(CLI::App& app);

// Sets the examples printed at the end of the command's help, wrapped to
// the terminal's width: a comment saying what it does, then the command,
// broken into lines that end in " \" (a quoted text kept whole).
struct Example {
  std::string comment;
  std::string command;  // "\n" where the line continues, printed as " \"
};
void SetExamples(CLI::App& command, const std::vector<Example>& examples);

// The files the examples name: those of `make demo`, from the repository's folder.
inline constexpr const char* EXAMPLE_EFFECT = "build/normal/Composite/Composite.so";
inline constexpr const char* EXAMPLE_LAYER = "build/normal/samples/bottom.png";
inline constexpr const char* EXAMPLE_TOP = "build/normal/samples/top.png";
// "--effect ...\n--layer ...\n--top ...": lines of an example.
std::string ExampleInputs();

// The closest of `names` to `word` when a typing slip explains it (at most
// a third of its letters wrong, or one); empty otherwise.
std::string Nearest(const std::string& word, const std::vector<std::string>& names);

}  // namespace simhost::cli
