// A staged folder is whole or absent: its files go into a hidden folder
// beside the target, which replaces the target only on Commit, and only a
// target holding nothing but files the caller lets go. Not committed, it
// leaves the target as it was and nothing beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "simhost/image/StagedFolder.h"
#include "tests/support/TestScratch.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using simhost::image::StagedFolder;

// Every entry below the folder by path, a file's bytes or "/" for a folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  // Keyed by path in sorted order, so two trees compare equal with == whatever order the iterator
  // visits them in.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string bytes = "/";
    if (!entry.is_directory()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // generic_string gives forward slashes on every platform, so keys such as "sheet/new.png"
    // match the tables below.
    contents[fs::relative(entry.path(), folder).generic_string()] = bytes;
  }
  return contents;
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// step looks at the folder.
void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lets go of files ending in ".old" and of nothing else.
std::string OldOnly(const std::string& name) {
  // An empty answer lets the file go; other text ends up in the refusal message. The length test
  // keeps substr's start from wrapping on short names and also keeps a file named just ".old":
  // "a.old" has 5 characters and passes, ".old" has 4 and does not.
  return name.size() > 4 && name.substr(name.size() - 4) == ".old" ? "" : "which is not old";
}

// The tests compare everything below dir_, so it must start empty: leftovers of an interrupted run
// would show up as extra entries.
class StagedFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  const fs::path dir_ = kx::test::TestScratchPath("kx-staged");
};

TEST_F(StagedFolderTest, CommittedOrNotEachLeavesOneFolderOrTheOldOneAndNothingBeside) {
  const struct {
    const char* what;
    std::map<std::string, std::string> old;  // empty: no folder before
    bool commit;
    std::map<std::string, std::string> after;  // of the parent folder
  } cases[] = {
      {"a new folder, committed", {}, true, {{"sheet", "/"}, {"sheet/new.png", "new"}}},
      {"a new folder, not committed", {}, false, {}},
      {"an old folder, replaced",
       {{"a.old", "a"}, {"b.old", "b"}},
       true,
       {{"sheet", "/"}, {"sheet/new.png", "new"}}},
      {"an old folder, not replaced",
       {{"a.old", "a"}},
       false,
       {{"sheet", "/"}, {"sheet/a.old", "a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share dir_, and the one before may have left its folder here.
    fs::remove_all(dir_ / "sheet");
    if (!c.old.empty()) {
      fs::create_directory(dir_ / "sheet");
      for (const auto& [name, bytes] : c.old)
        Put(dir_ / "sheet" / name, bytes);
    }
    {
      // The inner scope ends the staged folder's life before the contents are compared, so an
      // uncommitted one has already been cleaned up by then.
      std::string error;
      const auto staged = StagedFolder::Make(dir_ / "sheet", OldOnly, error);
      ASSERT_TRUE(staged) << error;
      EXPECT_EQ(staged->path().parent_path(), fs::absolute(dir_).lexically_normal());
      Put(staged->path() / "new.png", "new");
      if (c.commit) {
        EXPECT_EQ(staged->Commit(), "");
      }
    }
    // The whole parent is compared, not just "sheet", so a staging folder left behind would fail
    // the case as an extra key.
    EXPECT_EQ(Contents(dir_), c.after);
  }
}

TEST_F(StagedFolderTest, AFolderHoldingWhatMustNotGoIsRefusedAsItIs) {
  const struct {
    const char* what;
    bool folder;  // the entry is a folder
    const char* name;
    const char* message;
  } cases[] = {
      {"a file the caller keeps", false, "notes.txt", "holds notes.txt, which is not old"},
      {"a folder, whatever its name", true, "c.old", "holds c.old, which is not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "sheet");
    fs::create_directory(dir_ / "sheet");
    // A file that may go, next to the entry that may not: it must survive the refusal too.
    Put(dir_ / "sheet" / "a.old", "a");
    // "c.old" would satisfy OldOnly by name, so this refusal has to come from the entry being a
    // folder.
    if (c.folder)
      fs::create_directory(dir_ / "sheet" / c.name);
    else
      Put(dir_ / "sheet" / c.name, "mine");
    const auto before = Contents(dir_);
    std::string error;
    EXPECT_FALSE(StagedFolder::Make(dir_ / "sheet", OldOnly, error));
    EXPECT_EQ(error, (dir_ / "sheet").string() + " " + c.message +
                         ": give a new folder, or one holding only an earlier sheet");
    EXPECT_EQ(Contents(dir_), before);
  }
  // The last case left a folder here, and a file cannot be written under that name until it is
  // gone.
  fs::remove_all(dir_ / "sheet");
  Put(dir_ / "sheet", "a file");
  std::string error;
  EXPECT_FALSE(StagedFolder::Make(dir_ / "sheet", OldOnly, error));
  EXPECT_EQ(error, (dir_ / "sheet").string() + " exists and is not a folder");
}

// Two runs into one new folder at once: both made their folders before
// either put its own in place. The later replaces the earlier whole where
// the earlier holds only what it lets go, and otherwise says another run
// was first.
TEST_F(StagedFolderTest, TwoRunsIntoOneNewFolderTheLaterReplacesTheEarlierWhole) {
  const struct {
    const char* what;
    const char* earlier_file;
    std::string error;  // of the later commit; "" for success
  } cases[] = {
      {"an earlier sheet", "a.old", ""},
      {"a file the later keeps", "notes.txt",
       "another run put the folder " + (dir_ / "sheet").string() + " in place first: " +
           (dir_ / "sheet").string() +
           " holds notes.txt, which is not old: give a new folder, or one holding only an "
           "earlier sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "sheet");
    std::string error;
    auto earlier = StagedFolder::Make(dir_ / "sheet", OldOnly, error);
    ASSERT_TRUE(earlier) << error;
    auto later = StagedFolder::Make(dir_ / "sheet", OldOnly, error);
    ASSERT_TRUE(later) << error;
    Put(earlier->path() / c.earlier_file, "earlier");
    Put(later->path() / "b.old", "later");
    EXPECT_EQ(earlier->Commit(), "");
    EXPECT_EQ(later->Commit(), c.error);
    earlier.reset();
    later.reset();
    const std::map<std::string, std::string> kept =
        c.error.empty() ? std::map<std::string, std::string>{{"sheet", "/"}, {"sheet/b.old", "later"}}
                        : std::map<std::string, std::string>{
                              {"sheet", "/"}, {std::string("sheet/") + c.earlier_file, "earlier"}};
    EXPECT_EQ(Contents(dir_), kept) << "one folder, nothing beside it";
  }
}

TEST_F(StagedFolderTest, MessagesNameTheFolderAsGiven) {
  std::string error;
  // With the trailing slash the path's last component is empty, yet the message expected below has
  // the plain folder name.
  const auto staged = StagedFolder::Make(dir_ / "sheet/", OldOnly, error);
  ASSERT_TRUE(staged) << error;
  const std::string file = (staged->path() / "03-in-front.png").string();
  // Only the staged folder's path is exchanged for the target's; the file name and the error text
  // after it stay.
  EXPECT_EQ(
      staged->Shown(file + ": cannot write: No space left on device"),
      (dir_ / "sheet" / "03-in-front.png").string() + ": cannot write: No space left on device");
}

#if !defined(_WIN32)
TEST_F(StagedFolderTest, AReplacedFolderKeepsItsModeAndALinkToItStays) {
  fs::create_directory(dir_ / "real");
  Put(dir_ / "real" / "a.old", "a");
  // An unusual mode, so that one kept from the old folder can be told from a new folder's default.
  ASSERT_EQ(chmod((dir_ / "real").c_str(), 0751), 0);
  fs::create_directory_symlink("real", dir_ / "link");
  std::string error;
  const auto staged = StagedFolder::Make(dir_ / "link", OldOnly, error);
  ASSERT_TRUE(staged) << error;
  Put(staged->path() / "new.png", "new");
  ASSERT_EQ(staged->Commit(), "");
  // is_symlink does not follow the link, so this fails if Commit put a folder in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Contents(dir_ / "real"), (std::map<std::string, std::string>{{"new.png", "new"}}));
  struct stat status {};
  ASSERT_EQ(stat((dir_ / "real").c_str(), &status), 0);
  // The mask drops the file type bits: a folder's 040751 becomes 0751.
  EXPECT_EQ(status.st_mode & 07777, 0751u);
}
#endif

}  // namespace
