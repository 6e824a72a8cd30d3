// GoogleTest helpers for tests that drive the simulated host. Header only;
// link GTest where it is used.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/Host.h"
#include "simhost/ModuleFile.h"

namespace simhost {

// What loading a file that is no module at all (a text file) says: the
// check of the format this build loads.
inline constexpr const char* NOT_A_MODULE = HOST_MODULE_FORMAT == ModuleFormat::ELF
                                                ? "not an ELF shared library (no ELF header)"
                                                : "not a Windows module (no MZ header)";

// Success when the host found no problem; otherwise lists them.
inline ::testing::AssertionResult NoProblems(const Host& host) {
  const std::vector<std::string> problems = host.Problems();
  if (problems.empty())
    return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << problems.size() << " host problem(s):";
  for (const std::string& p : problems)
    failure << "\n  " << p;
  return failure;
}

// Success when the command left no problem; otherwise lists them with its journal.
inline ::testing::AssertionResult NoProblems(const CommandResult& result) {
  if (result.problems.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.ToString();
}

}  // namespace simhost

#define EXPECT_NO_HOST_PROBLEMS(host_or_result) EXPECT_TRUE(::simhost::NoProblems(host_or_result))
#define ASSERT_NO_HOST_PROBLEMS(host_or_result) ASSERT_TRUE(::simhost::NoProblems(host_or_result))
