// GoogleTest helpers for tests that drive the simulated host. Header only;
// link GTest where it is used.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/Host.h"

namespace simhost {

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
