// Thread scaling of the simulated host rendering the effect: a sequence of
// 48 frames (1920x1080, 8-bit, real pixels, "In front") through the Frame
// API, frames in parallel on 1, 2, 4 and all hardware threads, each thread
// rendering its share into its own Frame. Prints frames per second, and at
// the end the speedup over one thread against the goal of 0.8 × threads.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/EffectScene.h"

namespace kx_bench {
namespace {

constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;
constexpr int FRAMES = 48;
constexpr double GOAL = 0.8;  // speedup per thread

// Renders frames FRAMES in all, handed out one at a time, on `threads`
// threads. False when any frame failed.
bool RenderSequence(simhost::Host& host, int threads, std::string& failure) {
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::string> failures(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      simhost::Frame frame = host.NewFrame();
      for (int i = next++; i < FRAMES && !failed; i = next++) {
        frame.settings().inputs.current_time = i;
        std::string why = RenderFrame(frame, WIDTH, HEIGHT);
        if (!why.empty()) {
          failures[static_cast<std::size_t>(t)] = std::move(why);
          failed = true;
        }
      }
    });
  }
  for (std::thread& worker : workers)
    worker.join();
  for (std::string& why : failures) {
    if (!why.empty())
      failure = std::move(why);
  }
  return !failed;
}

struct Usage {
  double cpu_seconds;
  long waits;
  long preemptions;
};

Usage ProcessUsage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
  };
  return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw, u.ru_nivcsw};
}

void Sequence(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::string error;
  std::unique_ptr<simhost::Host> host = LoadEffect(error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return;
  }
  SetScene(*host, simhost::PixelMemory::REAL, simhost::pixels::Depth::U8, WIDTH, HEIGHT);
  const Usage before = ProcessUsage();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!RenderSequence(*host, threads, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Usage after = ProcessUsage();
  const double frames = static_cast<double>(state.iterations()) * FRAMES;
  state.counters["frames/s"] =
      benchmark::Counter(FRAMES, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["CPUs_busy"] = (after.cpu_seconds - before.cpu_seconds) / wall;
  state.counters["waits/frame"] = static_cast<double>(after.waits - before.waits) / frames;
  state.counters["preempted/frame"] =
      static_cast<double>(after.preemptions - before.preemptions) / frames;
}

// The console table, then the speedups once every run is in.
class SpeedupReporter : public benchmark::ConsoleReporter {
 public:
  SpeedupReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("frames/s");
      if (run.error_occurred || rate == run.counters.end())
        continue;
      // With --benchmark_repetitions, the median stands for the repetitions.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
        continue;
      const auto busy = run.counters.find("CPUs_busy");
      rates_[ThreadsOf(run)] = {rate->second.value,
                                busy == run.counters.end() ? 0.0 : busy->second.value};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto one = rates_.find(1);
    if (one == rates_.end())
      return;
    std::printf("\n%u hardware threads; %d frames of %dx%d 8-bit\n",
                std::thread::hardware_concurrency(), FRAMES, WIDTH, HEIGHT);
    std::printf("%8s %10s %10s %9s %7s\n", "threads", "frames/s", "CPUs busy", "speedup", "goal");
    for (const auto& [threads, rate] : rates_) {
      const double speedup = rate.frames_per_second / one->second.frames_per_second;
      std::printf("%8d %10.1f %10.1f %8.2fx %6.1fx %s\n", threads, rate.frames_per_second,
                  rate.cpus_busy, speedup, GOAL * threads,
                  speedup >= GOAL * threads ? "met" : "MISSED");
    }
  }

 private:
  // The thread count is the benchmark's argument: ".../threads:4/...".
  static int ThreadsOf(const Run& run) {
    const std::string name = run.benchmark_name();
    const std::size_t at = name.find("threads:");
    return at == std::string::npos ? 1 : std::stoi(name.substr(at + 8));
  }
  struct Rate {
    double frames_per_second;
    double cpus_busy;
  };
  std::map<int, Rate> rates_;
};

void RegisterAll() {
  std::vector<int> counts{1, 2, 4};
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (std::find(counts.begin(), counts.end(), all) == counts.end())
    counts.push_back(all);
  std::sort(counts.begin(), counts.end());
  counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int n) { return n > all; }),
               counts.end());
  benchmark::internal::Benchmark* b =
      benchmark::RegisterBenchmark("sequence of 48 frames", Sequence);
  b->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
  for (int n : counts)
    b->Arg(n);
}

}  // namespace
}  // namespace kx_bench

int main(int argc, char** argv) {
  kx_bench::SpeedupReporter reporter;
  return kx_bench::RunBenchmarks(argc, argv, kx_bench::RegisterAll, &reporter);
}
