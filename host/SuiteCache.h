// The host suites of one command: acquired on first use, the same pointer
// handed out for the rest of the command, all released when the cache is
// destroyed. Lives for one command; never copied or shared.
#pragma once

#include <array>

#include "HostApi.h"

namespace kx {

class SuiteCache {
 public:
  // Raises the host-error exception with 516 for a null basic suite.
  explicit SuiteCache(SPBasicSuite* basic_suite);
  ~SuiteCache();
  SuiteCache(const SuiteCache&) = delete;
  SuiteCache& operator=(const SuiteCache&) = delete;

  // Each getter returns a usable table or raises 516; never returns null.
  const PF_ParamUtilsSuite2* ParamUtilsSuite2();
  const PF_HandleSuite2* HandleSuite2();
  const PF_WorldTransformSuite1* WorldTransformSuite1();
  const PF_WorldSuite2* WorldSuite2();

 private:
  const void* Acquire(std::size_t slot);

  SPBasicSuite* basic_suite_;
  std::array<const void*, 4> slots_{};
};

}  // namespace kx
