// The main of every benchmark program: its cases are registered at run time
// (from tables), then run with the command-line flags of Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

namespace kx_bench {

inline int RunBenchmarks(int argc, char** argv, void (*register_all)(),
                         benchmark::BenchmarkReporter* reporter = nullptr) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 2;
  register_all();
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kx_bench
