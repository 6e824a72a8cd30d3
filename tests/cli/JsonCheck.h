// A strict reader of JSON text (RFC 8259), for checking what the program
// prints with --json: written apart from the program's own writer.
#pragma once

#include <cctype>
#include <string>

namespace simhost::cli::testing_json {

// Checks text by recursive descent: the grammar methods match at one shared cursor, move it past
// what they accept and answer with a bool, storing no values. A failure can leave the cursor
// midway, so callers pass false straight up instead of trying another reading.
class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}
  // The whole text is one JSON value (spaces around allowed).
  bool WholeValue() {
    Space();
    if (!Value())
      return false;
    Space();
    // Leftover text fails here: in {"a": 1} x the object matches, but the cursor stops at the x.
    return at_ == s_.size();
  }

 private:
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
      ++at_;
  }
  bool Eat(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(const char* w) {
    const std::string word(w);
    // Near the end compare takes only what is left, so a cut-off word is unequal rather than read
    // past the end.
    if (s_.compare(at_, word.size(), word) != 0)
      return false;
    at_ += word.size();
    return true;
  }
  bool Digits() {
    const std::size_t from = at_;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
      ++at_;
    return at_ > from;
  }
  bool Number() {
    if (at_ < s_.size() && s_[at_] == '-')
      ++at_;
    // A leading zero stands alone: in 01 the number ends after the 0, and the caller then finds a
    // 1 where it needs a comma or bracket.
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (!Digits())
        return false;
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-'))
        ++at_;
      if (!Digits())
        return false;
    }
    return true;
  }
  bool String() {
    if (at_ >= s_.size() || s_[at_] != '"')
      return false;
    for (++at_; at_ < s_.size(); ++at_) {
      // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative and fail the control
      // character test below.
      const auto c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20)
        return false;
      if (c == '\\') {
        if (++at_ >= s_.size())
          return false;
        const char e = s_[at_];
        if (e == 'u') {
          // Stops on the fourth hex digit; the outer loop's step moves past it.
          for (int i = 0; i < 4; ++i) {
            if (++at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_])))
              return false;
          }
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool Value() {
    Space();
    if (at_ >= s_.size())
      return false;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      if (Eat('}'))
        return true;
      do {
        Space();
        // A comma must be followed by another key, so {"a": 1,} fails in String at the brace.
        if (!String() || !Eat(':') || !Value())
          return false;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++at_;
      if (Eat(']'))
        return true;
      do {
        if (!Value())
          return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"')
      return String();
    if (c == 't')
      return Word("true");
    if (c == 'f')
      return Word("false");
    if (c == 'n')
      return Word("null");
    return Number();
  }

  // A reference, so the text must outlive the Reader.
  const std::string& s_;
  std::size_t at_ = 0;
};

// Whether `line` is one JSON object.
inline bool IsJsonObject(const std::string& line) {
  // The front test also refuses arrays and leading spaces, which WholeValue alone would accept.
  return !line.empty() && line.front() == '{' && Reader(line).WholeValue();
}

}  // namespace simhost::cli::testing_json
