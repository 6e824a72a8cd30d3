// What the program's writes leave behind, both ways a file is written: unnamed
// where the file system allows, under a hidden name where it does not (the
// write seam hidden_names, through simhost_with_seams). Names of every length the system allows;
// a replaced file's mode, owner and group, and the umask's mode for a new
// one; a full disk and the file size limit, each failure naming the file and
// the system's reason, leaving the old output and nothing else; a sheet
// folder whole or as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

// A missing file reads as an empty string, the same as an empty one. Contents() lists the paths as
// well, so there the two stay apart.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file's bytes by path below the folder, folders as "/".
std::map<std::string, std::string> Contents(const fs::path& folder) {
  // Two such maps are equal when no path was added, removed or changed. The iteration includes
  // names that begin with a dot, so a hidden temporary file left behind shows up. Modes and owners
  // are not part of it.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    contents[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "/" : Bytes(entry.path());
  return contents;
}

// `simhost ARGS...` after `prefix` (a umask, a limit), writing the way
// given: the program itself, or with its seam for hidden names.
ProgramRun Simhost(bool hidden_names, const std::vector<std::string>& args,
                   const std::string& prefix = {}) {
  // The prefix goes to the shell unquoted and must end with its own separator, as in "umask 022;
  // ". It then applies to the program started after it in the same shell, not to the test process.
  std::string command = prefix;
  if (hidden_names)
    command += ShellQuoted(KX_SIMHOST_WITH_SEAMS_PROGRAM) + " --hidden-names";
  else
    command += ShellQuoted(SimhostProgram());
  for (const std::string& arg : args)
    command += " " + ShellQuoted(arg);
  return Shell(command);
}

// One layer and no top: what these tests look at is the written file, so the smallest render
// command will do.
std::vector<std::string> RenderArgs(const std::string& layer, const std::string& output) {
  return {"render", "--effect", EffectModule(), "--layer", layer, "-o", output};
}

// Noise that no encoder shrinks: a 512 x 512 PNG is about a megabyte.
Image Noise(int32_t size) {
  // The seed is fixed, so the noise is the same in each run. The samples come from the top 8 bits
  // of the state, because the low bits of such a generator repeat after short periods.
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 24) / 255.0f;
  };
  return MakeImage(size, size, [&](int32_t, int32_t) {
    return Argb{1.0f, next(), next(), next()};
  });
}

// Text for the trace, so that a failure says which of the two ways of writing it belongs to.
const char* Way(bool hidden_names) {
  return hidden_names ? "under a hidden name" : "unnamed";
}

// At 255 bytes there is no room to add anything to the output's name, so a hidden name built by
// lengthening it would fail. The cases of 256 bytes must fail in both ways of writing, with the
// same message.
TEST(OutputNames, EveryLengthTheSystemAllowsAndNoMore) {
  const long longest = pathconf(fs::temp_directory_path().c_str(), _PC_NAME_MAX);
  // Where the limit is another number, the lengths in the table would no longer lie on its two
  // sides, so the test stops here.
  ASSERT_EQ(longest, 255) << "the table is for names of up to 255 bytes";
  const struct {
    const char* what;
    std::size_t length;  // of each file's name
    bool frames;         // a sequence of two frames, each name that long
    bool replacing;
    int status;
  } cases[] = {
      {"a new file of 255 bytes", 255, false, false, 0},
      {"a file of 255 bytes replaced", 255, false, true, 0},
      {"frames of 255 bytes", 255, true, false, 0},
      {"frames of 255 bytes replaced", 255, true, true, 0},
      {"a file of 256 bytes", 256, false, false, 2},
      {"frames of 256 bytes", 256, true, false, 2},
  };
  for (const bool hidden : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + Way(hidden));
      Scratch scratch;
      WritePng(Bottom(), scratch / "bottom.png");
      const std::string suffix = c.frames ? "_0001.png" : ".png";
      // The suffix counts towards the length: for 255 bytes the stem is 251 letters before .png,
      // or 246 before _0001.png.
      const std::string stem(c.length - suffix.size(), 'n');
      std::vector<std::string> outputs{stem + suffix};
      if (c.frames)
        outputs.push_back(stem + "_0002.png");
      for (const std::string& name : outputs) {
        if (c.replacing)
          std::ofstream(scratch / name) << "old";
      }
      // For frames the argument is shorter than the files: a stem of 246 with .png is 250 bytes,
      // and the program's _0001 brings the written name to 255.
      std::vector<std::string> args = RenderArgs(scratch / "bottom.png", scratch / (stem + ".png"));
      if (c.frames)
        args.insert(args.end(), {"--frames", "2"});
      const ProgramRun run = Simhost(hidden, args);
      EXPECT_EQ(run.status, c.status) << run.err;
      // The list is compared whole, so a leftover file fails the test as surely as a missing
      // output. A refused name must leave the input alone in the folder.
      std::vector<std::string> expected{"bottom.png"};
      if (c.status == 0 || c.replacing)
        expected.insert(expected.end(), outputs.begin(), outputs.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(scratch.Files(), expected);
      if (c.status == 0) {
        // Reading the image back shows that a replaced file holds the new picture and no longer
        // the text "old".
        for (const std::string& name : outputs)
          EXPECT_EQ(ReadFile(scratch / name).width, Bottom().width) << name;
      } else {
        EXPECT_NE(run.err.find(scratch / outputs[0] + ": cannot create: File name too long"),
                  std::string::npos)
            << run.err;
      }
    }
  }
}

// The mask keeps the set-user-ID, set-group-ID and sticky bits along with the permissions. If stat
// fails, the failure is recorded and the zeroed structure gives mode 0.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A new file gets 0666 without the umask's bits: 027 leaves 0640, and 077 leaves 0600. With an old
// file the umask must not matter, so 0644 survives umask 077. The 0400 case replaces a file that
// has no write permission for anyone.
TEST(OutputPermissions, ANewFileHasTheUmasksModeAReplacedOneKeepsItsOwn) {
  const struct {
    const char* umask;
    int old_mode;  // -1: no old file
    mode_t expected;
  } cases[] = {
      {"022", -1, 0644},   {"027", -1, 0640},   {"077", -1, 0600},   {"000", -1, 0666},
      {"022", 0600, 0600}, {"077", 0644, 0644}, {"022", 0640, 0640}, {"000", 0400, 0400},
  };
  for (const bool hidden : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("umask ") + c.umask + ", old mode " + std::to_string(c.old_mode) +
                   ", " + Way(hidden));
      Scratch scratch;
      WritePng(Bottom(), scratch / "bottom.png");
      if (c.old_mode >= 0) {
        std::ofstream(scratch / "out.png") << "old";
        // The mode is set explicitly because the stream creates the file under the test process's
        // own umask.
        ASSERT_EQ(chmod((scratch / "out.png").c_str(), static_cast<mode_t>(c.old_mode)), 0);
      }
      const ProgramRun run =
          Simhost(hidden, RenderArgs(scratch / "bottom.png", scratch / "out.png"),
                  std::string("umask ") + c.umask + "; ");
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ModeOf(scratch / "out.png"), c.expected);
      EXPECT_EQ(ReadFile(scratch / "out.png").width, Bottom().width);
      EXPECT_EQ(scratch.Files(), (std::vector<std::string>{"bottom.png", "out.png"}));
    }
  }
}

TEST(OutputPermissions, AReplacedFileKeepsItsOwnerAndGroupWhereTheProcessMaySetThem) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root may give a file another owner";
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(Way(hidden));
    Scratch scratch;
    WritePng(Bottom(), scratch / "bottom.png");
    std::ofstream(scratch / "out.png") << "old";
    // The owner is set before the mode, since changing the owner may clear the set-ID bits and the
    // 2 of 02640 would be lost.
    ASSERT_EQ(chown((scratch / "out.png").c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod((scratch / "out.png").c_str(), 02640), 0);
    const ProgramRun run = Simhost(hidden, RenderArgs(scratch / "bottom.png", scratch / "out.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(stat((scratch / "out.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    // The set-group-ID bit is compared too, so a replacement that restores the permissions alone,
    // 0640, fails here.
    EXPECT_EQ(status.st_mode & 07777, 02640u);
  }
}

// A tmpfs of `size` mounted on a new folder for the test's life; skips the
// test where the process may not mount one.
class SmallDisk {
 public:
  // The folder may exist already, as it does when a test mounts several disks in turn on one path.
  // A failed mount is not an error here: the caller has to ask mounted() before it uses the disk,
  // and why() gives the reason.
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directories(path_);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_)
      why_ = std::strerror(errno);
  }
  // The detaching unmount works even while something still uses the disk. Declare the disk after
  // the Scratch that holds its folder: it is then destroyed first, and the folder is no longer a
  // mount point when the Scratch goes.
  ~SmallDisk() {
    if (mounted_)
      umount2(path_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same path a second time in its destructor.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string why_;
};

// The cases take in three file formats and a sequence, each over an old file, so the old bytes can
// be seen to survive a write that fails partway.
TEST(FullDisk, AWriteThatFillsTheDiskNamesTheFileAndLeavesTheOldOne) {
  const struct {
    const char* output;
    std::vector<std::string> args;
  } cases[] = {{"out.png", {}},
               {"out.pam", {}},
               {"out.exr", {"--depth", "32"}},
               {"out.png", {"--frames", "2"}}};
  for (const bool hidden : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.output) + (c.args.empty() ? "" : " " + c.args[0]) + ", " +
                   Way(hidden));
      Scratch scratch;
      WritePng(Noise(512), scratch / "noise.png");
      // The three random channels alone are 786,432 bytes at 8 bits, three times the 262,144 bytes
      // of this disk.
      const SmallDisk disk(scratch / "disk", "256k");
      // A skip returns from the whole test, so the remaining cases are not tried either.
      if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs for a full disk (" << disk.why() << ")";
      const bool frames = c.args.size() == 2 && c.args[0] == "--frames";
      // A sequence must report the file it was writing, out_0001.png, and not the out.png of the
      // command. Its first frame already fills the disk.
      const std::string written = frames ? "out_0001.png" : c.output;
      std::ofstream(disk / written) << "old";
      // The snapshot is taken after the old file is in place and before the run, so it also
      // catches a partial or hidden file that the run leaves.
      const auto before = Contents(disk.path());
      std::vector<std::string> args = RenderArgs(scratch / "noise.png", disk / c.output);
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ProgramRun run = Simhost(hidden, args);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("simhost: --output: " + disk / written +
                             ": cannot write: No space left on device"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(Contents(disk.path()), before) << "the old file, and nothing else";
    }
  }
}

TEST(FullDisk, ASheetThatFillsTheDiskLeavesTheOldSheetOrNone) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
  const std::vector<std::string> sheet{
      "sheet", "--effect",         EffectModule(), "--layer", scratch / "bottom.png",
      "--top", scratch / "top.png"};
  // A first sheet goes to the ordinary disk. It gives the size to build the small disks from, and
  // it serves as the old sheet in half of the cases.
  std::vector<std::string> args = sheet;
  args.insert(args.end(), {"-o", scratch / "whole"});
  ASSERT_EQ(Simhost(false, args).status, 0);
  std::uintmax_t size = 0;
  // Each file is rounded up to whole blocks of 4096 bytes, as it takes up whole pages on a tmpfs:
  // 5000 bytes count as 8192. The plain sum of the lengths would make the disk too small for the
  // copy of the old sheet.
  for (const auto& entry : fs::directory_iterator(scratch / "whole"))
    size += (entry.file_size() + 4095) / 4096 * 4096;
  for (const bool hidden : {false, true}) {
    for (const bool old : {false, true}) {
      SCOPED_TRACE(std::string(old ? "over an old sheet, " : "a new sheet, ") + Way(hidden));
      // Room for one sheet and a half: the new one, or the new one beside
      // the old, cannot be whole.
      const SmallDisk disk(scratch / "disk", std::to_string(old ? size * 3 / 2 : size / 2));
      if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs for a full disk (" << disk.why() << ")";
      // Without the recursive option this copies the files directly inside the folder, which is
      // enough for a sheet without subfolders.
      if (old)
        fs::copy(scratch / "whole", disk / "sheet");
      const auto before = Contents(disk.path());
      args = sheet;
      args.insert(args.end(), {"-o", disk / "sheet"});
      const ProgramRun run = Simhost(hidden, args);
      EXPECT_EQ(run.status, 2) << run.err;
      // Which file of the sheet meets the full disk is left open, so just the start of the message
      // is fixed. It must give the path in the folder the user named, not in a temporary one.
      EXPECT_EQ(run.err.find("simhost: --output: " + disk / "sheet/"), 0u) << run.err;
      EXPECT_NE(run.err.find(": cannot write: No space left on device"), std::string::npos)
          << run.err;
      EXPECT_EQ(Contents(disk.path()), before) << "the old sheet or none, and nothing else";
    }
  }
}

// By default the signal SIGXFSZ ends a process that writes past the limit. To give a message and
// status 2, the program has to survive it and see the write fail instead.
TEST(FileSizeLimit, AWriteBeyondTheLimitSaysFileTooLargeAndLeavesTheOldOne) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(Way(hidden));
    Scratch scratch;
    WritePng(Noise(256), scratch / "noise.png");
    std::ofstream(scratch / "out.png") << "old";
    // Joining an empty name gives the scratch folder itself, so the snapshot covers the input, the
    // old output and whatever else appears.
    const auto before = Contents(fs::path(scratch / ""));
    // The limit in blocks of 512 bytes (POSIX; 1024 in bash): far below the
    // output's size either way.
    const ProgramRun run =
        Simhost(hidden, RenderArgs(scratch / "noise.png", scratch / "out.png"), "ulimit -f 64; ");
    // 64 blocks are 32,768 or 65,536 bytes, while the noise has 196,608 bytes of colour at 8 bits.
    EXPECT_EQ(run.status, 2) << "ended by SIGXFSZ, or not stopped: " << run.status << " "
                             << run.err;
    EXPECT_EQ(run.err,
              "simhost: --output: " + scratch / "out.png" + ": cannot write: File too large\n");
    EXPECT_EQ(Contents(fs::path(scratch / "")), before);
  }
}

// Standard output that cannot take the image: the cause, as the system says it.
TEST(StandardOutput, AFullDeviceSaysWhy) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  // /dev/full fails each write as a full disk would. The command is put together here because the
  // redirection must reach the shell unquoted, and Simhost() quotes its arguments.
  const ProgramRun run = Shell(ShellQuoted(SimhostProgram()) + " render --layer " +
                               ShellQuoted(scratch / "bottom.png") + " -o - > /dev/full");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "simhost: --output: standard output: cannot write: No space left on device\n");
}

TEST(SheetFolder, AnOldSheetIsReplacedWholeAndKeepsItsModeAnythingElseIsKept) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  const std::vector<std::string> args{
      "sheet", "--effect",       EffectModule(), "--layer", scratch / "bottom.png",
      "-o",    scratch / "sheet"};
  ASSERT_EQ(Simhost(false, args).status, 0);
  // This snapshot is what the second run must reproduce byte for byte, which also requires that
  // the same inputs give the same sheet.
  const auto first = Contents(scratch / "sheet");
  // An entry of another effect's menu, from an earlier sheet: replaced.
  std::ofstream(scratch / "sheet/99-another-effects-mode.png") << "old";
  // 0750 differs from the mode a folder gets under the common umask 022, 0755, so a newly made
  // folder that did not take over the old one's mode is noticed.
  ASSERT_EQ(chmod((scratch / "sheet").c_str(), 0750), 0);
  ASSERT_EQ(Simhost(false, args).status, 0);
  EXPECT_EQ(Contents(scratch / "sheet"), first);
  EXPECT_EQ(ModeOf(scratch / "sheet"), 0750u);
  EXPECT_EQ(scratch.Files(), (std::vector<std::string>{"bottom.png", "sheet"}));

  // In the second case the name is one a sheet may use, but it belongs to a folder. A check by
  // name alone would accept it and lose what the user keeps inside.
  const struct {
    const char* what;
    const char* name;
    bool folder;
    const char* message;
  } kept[] = {
      {"a file no sheet writes", "notes.txt", false,
       "holds notes.txt, which is not a file of a sheet"},
      {"a folder", "01-copy.png", true, "holds 01-copy.png, which is not a file"},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch / "sheet" + "/" + c.name;
    // The earlier sheet may hold a file of this name, which would stand in the way of creating the
    // folder.
    fs::remove_all(path);
    if (c.folder)
      fs::create_directory(path);
    else
      std::ofstream(path) << "mine";
    const auto before = Contents(fs::path(scratch / ""));
    const ProgramRun run = Simhost(false, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "simhost: --output: " + scratch / "sheet" + " " + c.message +
                           ": give a new folder, or one holding only an earlier sheet\n");
    EXPECT_EQ(Contents(fs::path(scratch / "")), before);
    // The entry is removed again so that the next case finds one foreign entry, its own, and the
    // message can name no other.
    fs::remove_all(path);
  }
}

// The name has the form of a sheet's file, like the stale entry that the test above expects to be
// replaced. Here it is also the layer being rendered, so replacing the folder would destroy the
// user's source; the run must refuse and leave the folder as it was.
TEST(SheetFolder, AnInputInTheOldSheetUnderASheetNameIsKept) {
  Scratch scratch;
  fs::create_directory(scratch / "sheet");
  WritePng(Bottom(), scratch / "sheet/99-not-in-this-menu.png");
  const auto before = Contents(fs::path(scratch / ""));
  const ProgramRun run =
      Simhost(false, {"sheet", "--effect", EffectModule(), "--layer",
                      scratch / "sheet/99-not-in-this-menu.png", "-o", scratch / "sheet"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("holds 99-not-in-this-menu.png, an input of this run"), std::string::npos)
      << run.err;
  EXPECT_EQ(Contents(fs::path(scratch / "")), before);
}

}  // namespace
}  // namespace e2e
