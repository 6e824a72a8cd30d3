// The program's help: the usage, what the command does, its options, then
// notes and examples, every line wrapped to the terminal's width; and the
// names of the subcommands for a word that is none of them.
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
  // The usage first, then the description, the options and the footer.
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;

 private:
  std::string Entry(const std::string& name, const std::string& description) const;
  std::size_t columns_;
};

// The help's formatter for `app`, to be set before its subcommands are added
// (they share it), wrapping to the width of the terminal on stdout.
void UseWrappingHelp(CLI::App& app);

// Sets what follows the options in the command's help, wrapped to the
// terminal's width: `notes`, paragraphs of prose parted by blank lines
// ("\n\n"), then the examples, each a comment saying what it does and the
// command, broken into lines that end in " \" (a quoted text kept whole).
struct Example {
  std::string comment;
  std::string command;  // "\n" where the line continues, printed as " \"
};
void SetExamples(CLI::App& command, const std::vector<Example>& examples,
                 const std::string& notes = {});

// The files the examples name, as an installed simhost is run (it finds its
// module itself): the sample pair that `make demo` writes into
// build/normal/samples/, in the current folder.
inline constexpr const char* EXAMPLE_LAYER = "bottom.png";
inline constexpr const char* EXAMPLE_TOP = "top.png";
// "--layer ...\n--top ...": lines of an example.
std::string ExampleInputs();

// The closest of `names` to `word` when a typing slip explains it (at most
// a third of its letters wrong, or one); empty otherwise.
std::string Nearest(const std::string& word, const std::vector<std::string>& names);

}  // namespace simhost::cli
