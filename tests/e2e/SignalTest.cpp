// Stopped by SIGTERM or SIGINT while writing, the program removes its
// temporary files and ends by that signal. The program's test hook holds
// every write half-way, so the signal always comes mid-write: the test
// waits for the temporaries to appear, sends the signal, and waits for the
// end, each within a time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "simhost/image/Codecs.h"
#include "tests/e2e/E2e.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto TIME_LIMIT = std::chrono::seconds(60);
constexpr auto POLL = std::chrono::milliseconds(5);

struct SignalCase {
  const char* name;
  int signal;
  std::vector<std::string> args;  // after --effect, --layer and -o
  std::size_t writes;             // the temporaries in flight when the signal comes
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

const SignalCase SIGNAL_CASES[] = {
    {"TermDuringAnImage", SIGTERM, {}, 1},
    {"IntDuringAnImage", SIGINT, {}, 1},
    {"TermDuringFourFramesOnFourThreads", SIGTERM, {"--frames", "4", "--threads", "4"}, 4},
    {"IntDuringFourFramesOnFourThreads", SIGINT, {"--frames", "4", "--threads", "4"}, 4},
};

// The program, started with the hook set and SIGINT and SIGTERM at their
// defaults and unblocked, whatever this process inherited.
pid_t Start(const std::vector<std::string>& args) {
  std::vector<std::string> env_text{std::string(simhost::image::HOLD_WRITES_FOR_TESTING) + "=1"};
  for (char** e = environ; *e; ++e)
    env_text.emplace_back(*e);
  std::vector<char*> env, argv;
  for (std::string& e : env_text)
    env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> all{KX_SIMHOST_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, all[0].c_str(), &files, &attr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
}

std::size_t Temporaries(const Scratch& scratch) {
  std::size_t count = 0;
  for (const std::string& name : scratch.Files())
    count += name.find(".tmp-") != std::string::npos ? 1 : 0;
  return count;
}

class SignalDuringWrite : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringWrite, RemovesTheTemporariesAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  std::vector<std::string> args{
      "render", "--effect",         EffectModule(), "--layer", scratch / "bottom.png",
      "-o",     scratch / "out.png"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const pid_t pid = Start(args);
  ASSERT_GT(pid, 0);

  int status = 0;
  bool ended = false;
  const auto deadline = Clock::now() + TIME_LIMIT;
  while (Temporaries(scratch) < c.writes && Clock::now() < deadline) {
    if ((ended = waitpid(pid, &status, WNOHANG) == pid))
      break;
    std::this_thread::sleep_for(POLL);
  }
  EXPECT_FALSE(ended) << "the program ended before its writes were held, status " << status;
  EXPECT_EQ(Temporaries(scratch), c.writes);
  if (!ended)
    kill(pid, c.signal);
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
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"bottom.png"}) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringWrite, testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
