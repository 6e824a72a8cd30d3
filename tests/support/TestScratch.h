// Names for a test's files in the system's temporary folder. They carry the
// process id, because the same test runs at once in several builds on one
// machine (the lanes of two checkouts, a repeated run): a name made only
// from the test's own would be shared, and one run would remove or
// overwrite the other's files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define KX_TEST_PROCESS_ID _getpid
#else
#include <unistd.h>
#define KX_TEST_PROCESS_ID getpid
#endif

namespace kx::test {

// TEMP/PREFIX-SUITE.TEST-PID, with the '/' of parameterised names replaced.
inline std::filesystem::path TestScratchPath(const std::string& prefix) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return std::filesystem::temp_directory_path() /
         (prefix + "-" + name + "-" + std::to_string(KX_TEST_PROCESS_ID()));
}

}  // namespace kx::test

#undef KX_TEST_PROCESS_ID
