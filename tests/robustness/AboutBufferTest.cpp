// The About reply in the host's 256-byte return_msg, behind which the host
// keeps a canary: for every earlier message from empty to one that fills all
// 256 bytes without a terminator (longer ones the host cuts to that), the
// canary stays intact and a zero byte ends the reply within the 256. The
// host reports either failure as a problem.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"

namespace robustness {
namespace {

TEST(AboutBuffer, EveryEarlierLengthStaysWithinTheBuffer) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  const std::string about = host.About().out_after.return_msg;
  ASSERT_LT(about.size(), 255u);
  for (std::size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE("earlier message of " + std::to_string(length) + " characters");
    const std::string earlier(length, static_cast<char>('A' + length % 26));
    const simhost::CommandResult r = host.About(earlier);
    ASSERT_EQ(r.err, PF_Err_NONE);
    ASSERT_TRUE(simhost::NoProblems(r));  // canary, out_flags2 and the zero byte
    ASSERT_NE(std::memchr(r.out_after.return_msg, '\0', sizeof r.out_after.return_msg), nullptr);
    const std::string held = earlier.substr(0, sizeof r.out_after.return_msg);
    ASSERT_EQ(std::string(r.out_after.return_msg), (about + held).substr(0, 255));
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace
}  // namespace robustness
