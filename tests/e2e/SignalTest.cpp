// Ended by a signal while writing, the program leaves no temporary behind
// and every old output as it was, and ends by that signal. Files are
// written unnamed where the file system allows, so that nothing has a name
// until it is whole; the write seam hidden_names takes the way of a file
// system that does not, a hidden name that the signal handlers remove. The
// seam hold_writes holds every write half-way, so the signal always comes
// mid-write: the test runs the program with the seams (simhost_with_seams),
// waits until it has its files open, sends the signal, and waits for the
// end, each within a time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/E2e.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto TIME_LIMIT = std::chrono::seconds(60);
constexpr auto POLL = std::chrono::milliseconds(5);
constexpr const char* HIDDEN_PREFIX = ".simhost-";

// Every signal whose default action ends the process, but SIGXFSZ, which
// the program ignores so that the write fails and says so (OutputFileTest).
const struct {
  const char* name;
  int number;
} ENDING_SIGNALS[] = {
    {"Hup", SIGHUP},   {"Int", SIGINT},       {"Quit", SIGQUIT}, {"Pipe", SIGPIPE},
    {"Term", SIGTERM}, {"Usr1", SIGUSR1},     {"Usr2", SIGUSR2}, {"Alrm", SIGALRM},
    {"Xcpu", SIGXCPU}, {"Vtalrm", SIGVTALRM}, {"Prof", SIGPROF}, {"Pwr", SIGPWR},
};

enum class Run { IMAGE, FOUR_FRAMES, SHEET };

struct SignalCase {
  std::string name;
  int signal;
  bool hidden_names;  // the way without unnamed files
  Run run;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases;
  for (const bool hidden : {false, true}) {
    const std::string way = hidden ? "HiddenName" : "Unnamed";
    for (const auto& s : ENDING_SIGNALS)
      cases.push_back(
          {s.name + std::string("During") + way + "Image", s.number, hidden, Run::IMAGE});
    for (const auto& s : {ENDING_SIGNALS[1], ENDING_SIGNALS[4]}) {
      cases.push_back({s.name + std::string("During") + way + "FourFramesOnFourThreads", s.number,
                       hidden, Run::FOUR_FRAMES});
      cases.push_back({s.name + std::string("During") + way + "SheetOverAnOldOne", s.number, hidden,
                       Run::SHEET});
    }
    cases.push_back({"KillDuring" + way + "Image", SIGKILL, hidden, Run::IMAGE});
    cases.push_back(
        {"KillDuring" + way + "FourFramesOnFourThreads", SIGKILL, hidden, Run::FOUR_FRAMES});
  }
  return cases;
}

// The program, started with its writes held and every signal at its
// default and unblocked, whatever this process inherited; no core files.
pid_t Start(const std::vector<std::string>& args, bool hidden_names) {
  std::vector<char*> argv;
  std::vector<std::string> all{KX_SIMHOST_WITH_SEAMS_PROGRAM, "--hold-writes"};
  if (hidden_names)
    all.push_back("--hidden-names");
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (const auto& s : ENDING_SIGNALS)
    sigaddset(&defaults, s.number);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, all[0].c_str(), &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
}

// The files the process has open in the folder or below it, unnamed or not.
std::size_t OpenFilesIn(pid_t pid, const fs::path& folder) {
  const std::string prefix = folder.string() + "/";
  std::size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code gone;
    const fs::path target = fs::read_symlink(it->path(), gone);
    count += !gone && target.string().rfind(prefix, 0) == 0 ? 1 : 0;
  }
  return count;
}

// Every file's bytes by path below the folder, folders as "/".
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      contents[name] = "/";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return contents;
}

std::size_t HiddenNames(const std::map<std::string, std::string>& contents) {
  std::size_t count = 0;
  for (const auto& [name, bytes] : contents)
    count += name.rfind(HIDDEN_PREFIX, 0) == 0 ||
             name.find(std::string("/") + HIDDEN_PREFIX) != std::string::npos;
  return count;
}

bool FolderHasUnnamedFiles(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

class SignalDuringWrite : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringWrite, LeavesNoTemporaryAndTheOldOutputsAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  Scratch scratch;
  // The outputs apart from the inputs, whose reading is no write to wait for.
  fs::create_directory(scratch / "out");
  const fs::path folder = fs::canonical(scratch / "out");
  if (!c.hidden_names && !FolderHasUnnamedFiles(folder))
    GTEST_SKIP() << folder << " is on a file system without unnamed files (O_TMPFILE)";
  const auto out = [&](const std::string& name) { return (folder / name).string(); };
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
  std::vector<std::string> args{c.run == Run::SHEET ? "sheet" : "render",
                                "--effect",
                                EffectModule(),
                                "--layer",
                                scratch / "bottom.png",
                                "--top",
                                scratch / "top.png"};
  std::size_t writes = 1;
  if (c.run == Run::SHEET) {
    args.insert(args.end(), {"--threads", "2", "-o", out("sheet")});
    const ProgramRun old = Simhost(args);
    ASSERT_EQ(old.status, 0) << old.err;
    writes = 2;
  } else if (c.run == Run::FOUR_FRAMES) {
    args.insert(args.end(), {"--frames", "4", "--threads", "4", "-o", out("out.png")});
    for (const char* name : {"out_0001.png", "out_0002.png", "out_0003.png", "out_0004.png"})
      std::ofstream(out(name)) << "old " << name;
    writes = 4;
  } else {
    args.insert(args.end(), {"-o", out("out.png")});
    std::ofstream(out("out.png")) << "old out.png";
  }
  const std::map<std::string, std::string> before = Contents(folder);
  const pid_t pid = Start(args, c.hidden_names);
  ASSERT_GT(pid, 0);

  int status = 0;
  bool ended = false;
  const auto deadline = Clock::now() + TIME_LIMIT;
  while (OpenFilesIn(pid, folder) < writes && Clock::now() < deadline) {
    if ((ended = waitpid(pid, &status, WNOHANG) == pid))
      break;
    std::this_thread::sleep_for(POLL);
  }
  EXPECT_FALSE(ended) << "the program ended before its writes were held, status " << status;
  if (!ended) {
    EXPECT_EQ(OpenFilesIn(pid, folder), writes);
    const std::size_t hidden = HiddenNames(Contents(folder));
    if (c.hidden_names)
      EXPECT_EQ(hidden, writes + (c.run == Run::SHEET ? 1 : 0))
          << "the files, and the sheet's folder";
    else
      EXPECT_EQ(hidden, c.run == Run::SHEET ? 1u : 0u) << "unnamed files, in the sheet's folder";
    kill(pid, c.signal);
  }
  while (!ended && Clock::now() < deadline) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended)
      std::this_thread::sleep_for(POLL);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program did not end within the time limit";
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal);
  std::map<std::string, std::string> after = Contents(folder);
  if (c.signal == SIGKILL && c.hidden_names) {
    // Nothing runs on SIGKILL: the hidden names stay, and only they.
    EXPECT_EQ(HiddenNames(after), writes);
    std::erase_if(after, [](const auto& e) { return e.first.rfind(HIDDEN_PREFIX, 0) == 0; });
  }
  EXPECT_EQ(after, before) << "no temporary left, every old output as it was";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringWrite, testing::ValuesIn(SignalCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
