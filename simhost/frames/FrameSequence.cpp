#include "simhost/FrameSequence.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace simhost {
namespace {

// What an entry of the folder is when it is not a regular file (or a link
// to one); null for a regular file.
const char* NotAFile(std::filesystem::file_type type) {
  using T = std::filesystem::file_type;
  switch (type) {
    case T::regular: return nullptr;
    case T::directory: return "a folder";
    case T::fifo: return "a FIFO (named pipe)";
    case T::character: return "a character device";
    case T::block: return "a block device";
    case T::socket: return "a socket";
    case T::not_found: return "a link to nothing";
    default: return "a special file";
  }
}


// Why `name`, frame `number`, is not as the pattern names it: every file
// padded to one other width is a pattern of that width ("plate.#.png"
// over plate.0001.png ... is "plate.####.png"); else the padding is mixed.
std::string PaddingProblem(const FramePattern& pattern, const std::vector<std::string>& names,
                           const std::string& name, int64_t number) {
  const std::size_t width = name.size() - pattern.before.size() - pattern.after.size();
  const bool one_width = std::all_of(names.begin(), names.end(),
                                     [&](const std::string& n) { return n.size() == name.size(); });
  if (one_width && name[pattern.before.size()] == '0') {
    const std::string folder = pattern.folder.empty() ? "" : (pattern.folder / "").string();
    return "the files are numbered with " + std::to_string(width) + " digits (" + name +
           "): write " + folder + pattern.before + std::string(width, '#') + pattern.after +
           " (or %0" + std::to_string(width) + "d)";
  }
  return "frame numbers of mixed padding: " + name + " is not how the pattern names frame " +
         std::to_string(number) + " (" + pattern.NameOf(number) + ")";
}

}  // namespace

std::optional<FrameSequence> FindFrames(const FramePattern& pattern, std::string& error) {
  const std::filesystem::path folder = pattern.folder.empty() ? "." : pattern.folder;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) {
    error = pattern.text + ": cannot list the folder " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  // In name order, so that of several faulty files the same one is named every time.
  std::vector<std::pair<std::string, std::filesystem::file_type>> found;
  for (const std::filesystem::directory_entry& entry : entries) {
    if (pattern.NumberIn(entry.path().filename().string()))
      found.emplace_back(entry.path().filename().string(), entry.status(ec).type());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (const auto& [name, type] : found)
    names.push_back(name);
  std::vector<int64_t> numbers;
  for (const auto& [name, type] : found) {
    // A frame that is not a file would end the sequence early, or open a gap.
    if (const char* what = NotAFile(type)) {
      error = pattern.text + ": " + (folder / name).string() + " is " + what +
              ", not a frame's file";
      return std::nullopt;
    }
    bool exact = false;
    const int64_t number = *pattern.NumberIn(name, &exact);
    if (number > MAX_FRAME_NUMBER) {
      error = pattern.text + ": " + name + " has a frame number of more than nine digits";
      return std::nullopt;
    }
    if (!exact) {
      error = pattern.text + ": " + PaddingProblem(pattern, names, name, number);
      return std::nullopt;
    }
    numbers.push_back(number);
  }
  if (numbers.empty()) {
    error = pattern.text + ": matches no file in " + folder.string();
    return std::nullopt;
  }
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] != numbers[i - 1] + 1) {
      error = pattern.text + ": " + pattern.PathOf(numbers[i - 1] + 1).string() +
              " is missing: the frames " + std::to_string(numbers.front()) + " to " +
              std::to_string(numbers.back()) + " have a gap";
      return std::nullopt;
    }
  }
  return FrameSequence{pattern, numbers.front(), numbers.back()};
}

}  // namespace simhost
