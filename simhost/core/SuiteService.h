// The basic suite (SPBasicSuite) of one command and its ledger: every suite
// acquired must be released under the same name and version, once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "HostApi.h"
#include "simhost/core/CommandLog.h"

namespace simhost {

class SuiteService {
 public:
  explicit SuiteService(CommandLog& log);

  SPBasicSuite& basic_suite() { return basic_suite_; }

  SPErr AcquireSuite(const char* name, int32_t version, const void** suite);
  SPErr ReleaseSuite(const char* name, int32_t version);
  void UnusedSuiteFunction();  // an entry of a suite table the host does not offer

  void CheckEnd();  // suites acquired and never released

 private:
  CommandLog& log_;
  SPBasicSuite basic_suite_{};
  std::map<std::pair<std::string, int32_t>, int> held_;  // acquired minus released
};

}  // namespace simhost
