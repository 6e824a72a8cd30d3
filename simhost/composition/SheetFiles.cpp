/*
 * Builds the file names of a sheet from menu entries and recognizes such names again. IsSheetFile
 * has to accept what EntryFile and ThumbnailFile produce, so a change to the naming must be made
 * on both sides.
 */
#include "simhost/composition/SheetFiles.h"

#include <cctype>
#include <cstdio>

#include "simhost/image/ImageFiles.h"

namespace simhost {

std::string InputFile(bool top) {
  return (top ? "input-top" : "input-layer") + std::string(image::IntegerImageExtension());
}

namespace {

// Entry 7 named "Linear Burn" gives "07-linear-burn". Different names may turn into the same
// letters and dashes, but the number keeps the stems apart. The cast to unsigned char is needed
// because the character functions are undefined for negative values.
std::string EntryStem(A_long entry, const std::string& name, bool separator) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d-", static_cast<int>(entry));
  std::string stem = number;
  for (char c : separator ? std::string("separator") : name) {
    const auto u = static_cast<unsigned char>(c);
    stem += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
  }
  return stem;
}

}  // namespace

std::string EntryFile(A_long entry, const std::string& name, bool separator, pixels::Depth depth) {
  const bool exr = depth == pixels::Depth::F32 && image::CheckOutputType("x.exr", depth).empty();
  return EntryStem(entry, name, separator) + (exr ? ".exr" : image::IntegerImageExtension());
}

std::string ThumbnailFile(A_long entry, const std::string& name, bool separator) {
  return EntryStem(entry, name, separator) + "-thumb" + image::IntegerImageExtension();
}

bool IsSheetFile(const std::string& name, const std::string& page) {
  if (name == page)
    return true;
  // Splitting at the last dot leaves any earlier one in the stem, where the loop at the end
  // refuses it.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return false;
  const std::string stem = name.substr(0, dot), extension = name.substr(dot);
  if (extension != ".png" && extension != ".pam" && extension != ".exr")
    return false;
  if (name == InputFile(false) || name == InputFile(true))
    return true;
  // EntryFile's: two digits or more, a dash, lower-case letters, digits and dashes.
  std::size_t digits = 0;
  while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[digits])))
    ++digits;
  if (digits < 2 || digits == stem.size() || stem[digits] != '-')
    return false;
  // Thumbnails need no test of their own: "-thumb" consists of characters allowed here.
  for (std::size_t i = digits; i < stem.size(); ++i) {
    const auto c = static_cast<unsigned char>(stem[i]);
    if (!(std::islower(c) || std::isdigit(c) || c == '-'))
      return false;
  }
  return true;
}

}  // namespace simhost
