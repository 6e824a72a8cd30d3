/*
 * Lays out the help in columns that fit the terminal and suggests a name for a mistyped word.
 * Lines does the breaking: Wrapped drives it for prose, and SetExamples drives it directly for
 * commands, whose breaks need a backslash. WrappingFormatter puts each option or subcommand
 * through Entry, which sets the name on the left and the wrapped description on the right. The
 * width is measured when UseWrappingHelp and SetExamples run, not when the help is printed.
 */
#include "simhost/cli/Help.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "simhost/cli/Terminal.h"

namespace simhost::cli {
namespace {

// The options' names take a column of this share of the width, within bounds.
constexpr std::size_t NARROWEST_NAME_COLUMN = 16;
constexpr std::size_t WIDEST_NAME_COLUMN = 30;

// Edit distance, case folded, counting the swap of two neighbours as one
// edit (optimal string alignment): "Mulitply" is one slip from "Multiply".
std::size_t Distance(const std::string& a, const std::string& b) {
  // The cast matters: tolower is undefined for a negative char, which a byte outside ASCII can be.
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  const std::size_t columns = b.size() + 1;
  // A table in one vector: at(i, j) is the distance between the first i letters of `a` and the
  // first j of `b`, so row 0 and column 0 are plain insertions and deletions.
  std::vector<std::size_t> d((a.size() + 1) * columns);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i)
    at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j)
    at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = lower(a[i - 1]) == lower(b[j - 1]);
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1)});
      // Two letters crossed over cost one edit more than the text before them: "it" against "ti"
      // is 2 by substitutions, but at(0, 0) + 1 = 1 here. The tests on i and j keep the indices
      // from going below zero.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1]))
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(a.size(), b.size());
}

// Words laid into lines of at most `width` columns: a word that does not
// fit (with `reserve` columns to spare) goes on a new line, begun by
// `line_break` and starting at column `indent`.
class Lines {
 public:
  // `column` is where the caller's text already stands on the first line; `indent` must equal the
  // columns that `line_break` leaves after its newline, or the widths drift.
  Lines(std::size_t width, std::size_t column, std::string line_break, std::size_t indent,
        std::size_t reserve)
      : width_(width),
        column_(column),
        line_break_(std::move(line_break)),
        indent_(indent),
        reserve_(reserve) {}

  void Break() {
    text += line_break_;
    column_ = indent_;
    line_empty_ = true;
  }
  void Add(const std::string& word) {
    // The 1 is the space before the word. At width 10 and column 6 with no reserve, a word of
    // three letters fits (6 + 1 + 3 = 10) and one of four breaks. The first word of a line is
    // placed whatever its length, so an overlong word does not leave an empty line before it.
    if (!line_empty_ && column_ + 1 + word.size() + reserve_ > width_)
      Break();
    if (!line_empty_) {
      text += ' ';
      ++column_;
    }
    text += word;
    column_ += word.size();
    line_empty_ = false;
  }

  std::string text;

 private:
  const std::size_t width_;
  std::size_t column_;
  const std::string line_break_;
  const std::size_t indent_;
  const std::size_t reserve_;
  bool line_empty_ = true;
};

}  // namespace

std::string Wrapped(const std::string& text, std::size_t width, std::size_t first_column,
                    std::size_t indent) {
  Lines lines(width, first_column, "\n" + std::string(indent, ' '), indent, 0);
  std::istringstream paragraphs(text);
  bool first_paragraph = true;
  for (std::string paragraph; std::getline(paragraphs, paragraph); first_paragraph = false) {
    if (!first_paragraph)
      lines.Break();
    // Reading by words folds runs of spaces into one. An empty paragraph adds no word, so "\n\n"
    // leaves a blank line between its neighbours.
    std::istringstream words(paragraph);
    for (std::string word; words >> word;)
      lines.Add(word);
  }
  return lines.text;
}

WrappingFormatter::WrappingFormatter(std::size_t columns) : columns_(columns) {
  // A third of the width: 80 columns give 26, 40 give the lower bound 16 and 120 the upper bound
  // 30.
  column_width(std::clamp(columns / 3, NARROWEST_NAME_COLUMN, WIDEST_NAME_COLUMN));
}

std::string WrappingFormatter::Entry(const std::string& name,
                                     const std::string& description) const {
  const std::size_t column = get_column_width();
  std::string out = "  " + name;
  if (description.empty())
    return out + "\n";
  // At least one space must part name and description. In a column of 26, a name of 23 characters
  // still shares the line (2 + 23 + 1 = 26); one of 24 stands alone and the description starts
  // below it.
  if (out.size() + 1 > column) {
    out += "\n" + std::string(column, ' ');
  } else {
    out += std::string(column - out.size(), ' ');
  }
  return out + Wrapped(description, columns_, column, column) + "\n";
}

std::string WrappingFormatter::make_option(const CLI::Option* option, bool is_positional) const {
  return Entry(make_option_name(option, is_positional) + make_option_opts(option),
               make_option_desc(option));
}

std::string WrappingFormatter::make_subcommand(const CLI::App* sub) const {
  return Entry(sub->get_display_name(true), sub->get_description());
}

std::string WrappingFormatter::make_usage(const CLI::App* app, std::string name) const {
  return Wrapped(CLI::Formatter::make_usage(app, std::move(name)), columns_, 0, 4) + "\n";
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  return description.empty() ? std::string() : Wrapped(description, columns_, 0, 0) + "\n";
}

void UseWrappingHelp(CLI::App& app) {
  app.formatter(std::make_shared<WrappingFormatter>(TerminalColumns(stdout)));
}

std::string WrappingFormatter::make_help(const CLI::App* app, std::string name,
                                         CLI::AppFormatMode mode) const {
  // Sub is the mode for a subcommand shown expanded within its parent's help, which has its own
  // layout.
  if (mode == CLI::AppFormatMode::Sub)
    return make_expanded(app);
  const std::string description = make_description(app);
  return make_usage(app, std::move(name)) + (description.empty() ? "" : "\n" + description) +
         make_positionals(app) + make_groups(app, mode) + make_subcommands(app, mode) + "\n" +
         make_footer(app);
}

void SetExamples(CLI::App& command, const std::vector<Example>& examples,
                 const std::string& notes) {
  const std::size_t columns = TerminalColumns(stdout);
  std::string text = notes.empty() ? "" : Wrapped(notes, columns, 0, 0) + "\n\n";
  text += "Examples:";
  for (const Example& e : examples) {
    std::string comment = Wrapped(e.comment, columns, 4, 4);
    // Continuation lines get the "#" in place of two of their spaces. Both strings are five
    // characters long, so the wrapping still holds, and the step of 5 moves past the replacement.
    for (std::size_t at = 0; (at = comment.find("\n    ", at)) != std::string::npos; at += 5)
      comment.replace(at, 5, "\n  # ");
    text += "\n  # " + comment + "\n  ";
    // Words, a quoted text as one: the line breaks go between them.
    std::vector<std::string> words;
    bool quoted = false;
    for (char c : e.command) {
      if (c == '"')
        quoted = !quoted;
      // A space opens an empty word for the next letters to fill, while a newline is kept as a
      // word of its own. Spaces in a row leave empty words, which are skipped when the lines are
      // laid.
      if (!quoted && (c == ' ' || c == '\n')) {
        words.emplace_back(c == '\n' ? "\n" : "");
        continue;
      }
      if (words.empty() || words.back() == "\n")
        words.emplace_back();
      words.back() += c;
    }
    // A flag stays on the line of its value, a redirection on that of its file.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      const std::string& next = words[i + 1];
      const bool joins = words[i].starts_with('-') || words[i] == "<" || words[i] == ">";
      // "--layer bottom.png" becomes one word, while a flag followed by another flag, an empty
      // word or a line break stays alone.
      if (joins && !next.empty() && next != "\n" && !next.starts_with('-')) {
        // `next` refers into `words`, so it must be copied before the erase.
        words[i] += " " + next;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      }
    }
    // The command starts at column 2, after the two spaces already written, and the reserve of 2
    // keeps room for the " \" that ends a broken line.
    Lines lines(columns, 2, " \\\n      ", 6, 2);
    for (const std::string& word : words) {
      if (word == "\n") {
        lines.Break();
      } else if (!word.empty()) {
        lines.Add(word);
      }
    }
    text += lines.text;
  }
  command.footer(text);
}

std::string ExampleInputs() {
  return std::string("--layer ") + EXAMPLE_LAYER + " --top " + EXAMPLE_TOP;
}

std::string Nearest(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  // One more than the edits allowed, as the comparison below is strict: eight letters allow 8 / 3
  // = 2 edits and start at 3, two letters allow 1. Among equally close names the first wins.
  std::size_t best_distance = std::max<std::size_t>(1, word.size() / 3) + 1;
  for (const std::string& name : names) {
    const std::size_t d = Distance(word, name);
    if (d < best_distance) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace simhost::cli
