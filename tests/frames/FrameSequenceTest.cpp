// The frames of a sequence are found on disk: numbered by the number in the
// name, without gaps, all spelt as the pattern spells them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/FrameSequence.h"
#include "tests/support/TestScratch.h"

namespace {

namespace fs = std::filesystem;

// Runs frame discovery against real folders. Each row of one table lists files to make, a pattern,
// and either the first and last frame expected or a piece of the error. The test makes the row's
// files in a folder of its own, parses the pattern with ParseFramePattern, hands the result to
// FindFrames and compares. Parsing must succeed in every row, so the errors in the table are those
// of FindFrames.
struct Case {
  std::string label;
  std::vector<std::string> files;  // made in the folder; a name ending in '/' is a folder
  std::string pattern;             // inside the folder
  int64_t first, last;
  std::string error;  // a part of the error, with <dir> for the folder; empty: none
};

// Both ends are included, and from greater than to gives an empty list. The format must hold
// exactly one int conversion, as i is the only argument; a name over 63 characters would be cut to
// fit the buffer.
std::vector<std::string> Numbered(const std::string& format, int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, format.c_str(), i);
    names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FrameSequenceTest, Table) {
  // Whether a name fits depends on its exact text: # accepts 1001 to 1003, which print the same
  // without padding, but refuses 008, which it would write as 8. The f%d row runs to 12 because
  // sorting by text would put f10 before f2.
  const Case cases[] = {
      {"numbered from 1001", Numbered("plate.%04d.exr", 1001, 1048), "plate.%04d.exr", 1001, 1048,
       ""},
      {"#### alike", Numbered("plate.%04d.exr", 1001, 1003), "plate.####.exr", 1001, 1003, ""},
      {"past 9999", Numbered("el.%04d.png", 9997, 10002), "el.####.png", 9997, 10002, ""},
      {"unpadded, in number order", Numbered("f%d.png", 1, 12), "f%d.png", 1, 12, ""},
      {"other files beside",
       Joined(Numbered("p.%03d.png", 5, 7),
              {"p.005.png.bak", "p.v2.png", "q.001.png", "p.006.exr", "p.008.exr/"}),
       "p.%03d.png", 5, 7, ""},
      // A folder of a frame's name would end the sequence early, or make a gap.
      {"a folder as the last frame", Joined(Numbered("p.%03d.png", 5, 7), {"p.008.png/"}),
       "p.%03d.png", 0, 0, "<dir>/p.008.png is a folder, not a frame's file"},
      {"a folder in the middle", {"p.1.png", "p.2.png/", "p.3.png"}, "p.%d.png", 0, 0,
       "<dir>/p.2.png is a folder, not a frame's file"},
      {"one frame", {"still.0042.png"}, "still.####.png", 42, 42, ""},
      {"a gap", Joined(Numbered("p.%04d.png", 1, 4), Numbered("p.%04d.png", 7, 9)), "p.%04d.png", 0,
       0, "<dir>/p.0005.png is missing"},
      {"mixed padding", Joined(Numbered("p.%d.png", 8, 9), Numbered("p.%04d.png", 10, 11)),
       "p.%04d.png", 0, 0,
       "mixed padding: p.8.png is not how the pattern names frame 8 (p.0008.png)"},
      {"padded files for %d", Numbered("p.%04d.png", 1, 3), "p.%d.png", 0, 0,
       "p.%d.png: the files are numbered with 4 digits (p.0001.png): write <dir>/p.####.png (or "
       "%04d)"},
      {"# over four-digit numbers", Numbered("plate.%04d.png", 1001, 1003), "plate.#.png", 1001,
       1003, ""},  // no leading 0: as # writes them
      {"@@@@ alike", Numbered("comp.%04d.png", 1, 3), "comp.@@@@.png", 1, 3, ""},
      {"three-digit files for #", Numbered("p.%03d.png", 8, 9), "p.#.png", 0, 0,
       "write <dir>/p.###.png (or %03d)"},
      {"two files of one frame", {"p.7.png", "p.07.png"}, "p.%d.png", 0, 0, "p.07.png"},
      {"no file", Numbered("p.%04d.png", 1, 3), "q.%04d.png", 0, 0, "matches no file"},
      {"only a folder", {"p.0001.png/"}, "p.%04d.png", 0, 0, "p.0001.png is a folder"},
      {"a number too large", {"p.1234567890.png"}, "p.%d.png", 0, 0, "more than nine digits"},
  };
  const fs::path root = kx::test::TestScratchPath("frames");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    // The row's index names its folder, so a row can't find the files of another that uses the
    // same names.
    const fs::path dir = root / std::to_string(i);
    fs::create_directories(dir);
    for (const std::string& file : c.files) {
      // Names must not be empty, as back() reads the last character. The temporary stream closes
      // at the end of its statement, so the file is complete before FindFrames looks.
      if (file.back() == '/')
        fs::create_directories(dir / file);
      else
        std::ofstream(dir / file) << "x";
    }
    std::string error;
    const auto pattern = simhost::ParseFramePattern((dir / c.pattern).string(), error);
    ASSERT_TRUE(pattern) << error;
    const std::optional<simhost::FrameSequence> found = simhost::FindFrames(*pattern, error);
    if (c.error.empty()) {
      ASSERT_TRUE(found) << error;
      EXPECT_EQ(found->first, c.first);
      EXPECT_EQ(found->last, c.last);
    } else {
      EXPECT_FALSE(found);
      // The mark <dir>/ has six characters, and dir / "" is the folder with a separator at its
      // end, so <dir>/p.008.png becomes a full path. Only the first mark is replaced.
      std::string expected = c.error;
      if (const auto at = expected.find("<dir>/"); at != std::string::npos)
        expected.replace(at, 6, (dir / "").string());
      EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
  }
  // A failed ASSERT returns before this and leaves the folders on disk.
  fs::remove_all(root);
}

}  // namespace
