/*
 * Splits a file name holding one frame number, such as "plate.####.png" or "plate.%04d.png", into
 * a folder, the text around the number and a digit count, then uses these to build a frame's name
 * and to read the number back out of one. Parsing ends in a pattern, an error text, or neither
 * when the name holds no number. An output without a pattern gets the number added to its stem, or
 * keeps its one name for each frame.
 */
#include "simhost/FramePattern.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace simhost {
namespace {

constexpr int MAX_DIGITS = 9;

bool IsDigit(char c) {
  // The cast is needed because std::isdigit is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// Pads but never cuts: 12 at 4 digits gives "0012", while 12345 stays "12345".
std::string Padded(int64_t number, int digits) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

// A printf conversion ending in 'd' at `at` (which holds '%'): its length,
// or 0 when the text there is no such conversion.
std::size_t IntegerConversionLength(std::string_view name, std::size_t at) {
  // Takes in flags and widths that ParseFramePattern then refuses, so that "%-4d" gets an error
  // instead of passing as literal text; "%5.png" stops at '.' and gives 0.
  std::size_t end = at + 1;
  while (end < name.size() && (IsDigit(name[end]) || name[end] == '-' || name[end] == '+' ||
                               name[end] == ' ' || name[end] == '#'))
    ++end;
  return end < name.size() && name[end] == 'd' ? end + 1 - at : 0;
}

}  // namespace

std::string FramePattern::NameOf(int64_t number) const {
  return before + Padded(number, digits) + after;
}

std::filesystem::path FramePattern::PathOf(int64_t number) const {
  return folder.empty() ? std::filesystem::path(NameOf(number)) : folder / NameOf(number);
}

std::optional<int64_t> FramePattern::NumberIn(const std::string& file_name, bool* exact) const {
  // At least one character must be left for the number. Testing the length first also keeps the
  // two parts from matching overlapping text and the subtractions below from wrapping.
  if (file_name.size() <= before.size() + after.size() ||
      file_name.compare(0, before.size(), before) != 0 ||
      file_name.compare(file_name.size() - after.size(), after.size(), after) != 0)
    return std::nullopt;
  const std::string_view number(file_name.data() + before.size(),
                                file_name.size() - before.size() - after.size());
  if (!std::all_of(number.begin(), number.end(), IsDigit))
    return std::nullopt;
  // Exact when NameOf would give this very name: at 4 digits "0012" and "12345" are, "012" and
  // "00012" are not.
  if (exact) {
    const auto width = static_cast<std::size_t>(digits);
    *exact = number.size() == width || (number.size() > width && number.front() != '0');
  }
  // Leading zeros count here. The result lies just above the valid range, so that FindFrames can
  // tell an overlong number from a name that does not match.
  if (number.size() > static_cast<std::size_t>(MAX_DIGITS))
    return MAX_FRAME_NUMBER + 1;
  int64_t value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

std::optional<FramePattern> ParseFramePattern(const std::string& name, std::string& error) {
  error.clear();
  FramePattern pattern;
  pattern.text = name;
  std::string literal;  // the name with the pattern taken out and "%%" made '%'
  std::optional<std::size_t> number_at;
  std::size_t last_separator = std::string::npos;
  auto found = [&](int digits) {
    if (number_at) {
      error = name + ": two frame numbers in one name; a name holds one (%04d, %d, #### or @@@@)";
      return false;
    }
    if (digits > MAX_DIGITS) {
      error = name + ": frame numbers have at most " + std::to_string(MAX_DIGITS) + " digits";
      return false;
    }
    // A position in `literal`, not in `name`, since "%%" shrinks: for "50%%_####.png" it is 4,
    // though the run starts at 5.
    number_at = literal.size();
    pattern.digits = digits;
    return true;
  };
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    if (IsSeparator(c))
      last_separator = literal.size();
    if (c == '#' || c == '@') {
      const std::size_t end = name.find_first_not_of(c, i);
      const std::size_t run = (end == std::string::npos ? name.size() : end) - i;
      if (!found(static_cast<int>(run)))
        return std::nullopt;
      i += run;
      continue;
    }
    if (c == '%' && i + 1 < name.size() && name[i + 1] == '%') {
      literal += '%';
      i += 2;
      continue;
    }
    if (const std::size_t length = c == '%' ? IntegerConversionLength(name, i) : 0) {
      const std::string_view conversion(name.data() + i, length);
      int digits = 1;
      if (conversion.size() > 2) {
        const std::string_view width = conversion.substr(2, conversion.size() - 3);
        // "%04d" has the width "4"; "%4d" and "%0d" are refused. Two characters at most keep stoi
        // in range, and "%012d" passes here but fails in `found`.
        const bool zero_padded = conversion[1] == '0' && !width.empty() &&
                                 std::all_of(width.begin(), width.end(), IsDigit);
        if (!zero_padded || width.size() > 2) {
          error = name + ": " + std::string(conversion) +
                  " is no frame number simhost writes; use %d, or %0Nd for N digits";
          return std::nullopt;
        }
        digits = std::max(1, std::stoi(std::string(width)));
      }
      if (!found(digits))
        return std::nullopt;
      i += length;
      continue;
    }
    literal += c;
    ++i;
  }
  if (!number_at)
    return std::nullopt;
  // Equality counts too: "shot##/a.png" leaves the literal "shot/a.png" with both positions at 4.
  if (last_separator != std::string::npos && last_separator >= *number_at) {
    error = name + ": the frame number belongs in the file's name, not a folder's";
    return std::nullopt;
  }
  // The folder keeps its separator: "out/f.####.png" splits into "out/", "f." and ".png".
  const std::size_t file_start = last_separator == std::string::npos ? 0 : last_separator + 1;
  if (file_start > 0)
    pattern.folder = literal.substr(0, file_start);
  pattern.before = literal.substr(file_start, *number_at - file_start);
  pattern.after = literal.substr(*number_at);
  return pattern;
}

std::filesystem::path NumberedOutput(const std::filesystem::path& output, int64_t number,
                                     int64_t last_number) {
  // The width follows the last number so that names sort in frame order: with a last frame of
  // 12000, frame 7 of "fx.png" is "fx_00007.png".
  const int digits = std::max(4, static_cast<int>(std::to_string(last_number).size()));
  return output.parent_path() /
         (output.stem().string() + "_" + Padded(number, digits) + output.extension().string());
}

std::filesystem::path OutputNames::PathOf(int64_t frame) const {
  if (pattern)
    return pattern->PathOf(frame);
  return numbered ? NumberedOutput(output, frame, last) : output;
}

}  // namespace simhost
