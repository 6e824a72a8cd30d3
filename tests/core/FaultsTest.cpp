// Fault injection: which call a plan hits, what the call then answers, and
// that the host's accounting still reflects what the effect did.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"

namespace simhost_test {
namespace {

// A fixed sequence of twelve host calls when nothing fails:
//  1 AcquireSuite  2 host_new_handle  3 host_lock_handle  4 host_unlock_handle
//  5 host_dispose_handle  6 ReleaseSuite  7..12 checkout_param/checkin_param × 3.
// Returns the first failure it saw, 4 for std::bad_alloc.
PF_Err Sequence(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
  // Declares the checkbox that the checkouts below ask for as parameter 1. Every other command
  // runs the sequence.
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareCheckbox(in, out);
  // A planned std::bad_alloc comes out of the host call itself. Thrown by the first checkout, it
  // ends the sequence at call 7 and the handler returns 4.
  try {
    const void* suite = nullptr;
    // An error here is kept but does not stop the sequence, so the checkouts still run after a
    // refused suite.
    PF_Err first = in->pica_basicP->AcquireSuite(kPFHandleSuite, 2, &suite);
    // Tests the pointer and not the error, because a plan can give a null suite with no error.
    // ReleaseSuite is inside the block, so only a suite that was obtained is released.
    if (const auto* handles = static_cast<const PF_HandleSuite2*>(suite)) {
      if (PF_Handle h = handles->host_new_handle(8)) {
        // The result is ignored on purpose: a null lock still counts as a lock, and the unlock
        // must follow to balance it.
        handles->host_lock_handle(h);
        handles->host_unlock_handle(h);
        handles->host_dispose_handle(h);
      }
      // The returned error is dropped, which is why FailedReleaseStillReleases expects 0 from the
      // command.
      in->pica_basicP->ReleaseSuite(kPFHandleSuite, 2);
    }
    for (int i = 0; i < 3; ++i) {
      PF_ParamDef def{};
      const PF_Err err = in->inter.checkout_param(in->effect_ref, 1, 0, 1, 30, &def);
      // Only a successful checkout is checked in, so each failed one makes the journal a call
      // shorter.
      if (err == PF_Err_NONE)
        in->inter.checkin_param(in->effect_ref, &def);
      // Keeps the earliest failure; a later success or a different error does not replace it.
      if (first == PF_Err_NONE)
        first = err;
    }
    return first;
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  }
}

struct FaultCase {
  const char* name;
  void (*plan)(simhost::FaultPlan&);
  PF_Err err;
  std::vector<int> faulted;  // 1-based journal positions that carry the fault
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace; a
// failure then prints the row's name.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// Positions follow from the calls really made. In CheckoutsFromSecond, call 9 fails and has no
// checkin, so the third checkout moves up from 11 to 10. In EveryCallFromEleventh, call 11 fails
// and no twelfth is made. The rows other than NoFault with an empty list plan something that never
// applies, which must leave no mark in the journal.
const FaultCase CASES[] = {
    {"NoFault", [](simhost::FaultPlan&) {}, 0, {}},
    {"SecondCheckout", [](simhost::FaultPlan& f) { f.FailCall("checkout_param", 2, 9); }, 9, {9}},
    {"CheckoutsFromSecond",
     [](simhost::FaultPlan& f) { f.FailCallsFrom("checkout_param", 2, 9); },
     9,
     {9, 10}},
    {"SeventhCall", [](simhost::FaultPlan& f) { f.FailOrdinal(7, 11); }, 11, {7}},
    {"EveryCallFromEleventh", [](simhost::FaultPlan& f) { f.FailOrdinalsFrom(11, 12); }, 12, {11}},
    {"NullHandle", [](simhost::FaultPlan& f) { f.NullResult("host_new_handle"); }, 0, {2}},
    {"NullLockStillCountsAsLock",
     [](simhost::FaultPlan& f) { f.NullResult("host_lock_handle"); },
     0,
     {3}},
    {"RefusedSuite",
     [](simhost::FaultPlan& f) { f.RefuseSuite(kPFHandleSuite, 2); },
     simhost::kSPSuiteNotFoundError,
     {1}},
    {"RefusalOfOtherVersion",
     [](simhost::FaultPlan& f) { f.RefuseSuite(kPFHandleSuite, 1); },
     0,
     {}},
    {"NullSuite", [](simhost::FaultPlan& f) { f.NullOrdinal(1); }, 0, {1}},
    {"BadAllocFromCheckout",
     [](simhost::FaultPlan& f) { f.ThrowBadAlloc("checkout_param"); },
     4,
     {7}},
    {"FailedReleaseStillReleases",
     [](simhost::FaultPlan& f) { f.FailCall("ReleaseSuite", 1, 5); },
     0,
     {6}},
    {"CallNeverMade", [](simhost::FaultPlan& f) { f.FailCall("fill", 1, 5); }, 0, {}},
    {"NullResultNotOffered", [](simhost::FaultPlan& f) { f.NullResult("checkout_param"); }, 0, {}},
    {"UnlockCannotFail",
     [](simhost::FaultPlan& f) { f.FailCall("host_unlock_handle", 1, 5); },
     0,
     {}},
};

class FaultsTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultsTest, HitsExactlyThePlannedCalls) {
  const FaultCase& c = GetParam();
  simhost::Host host(&Sequence, nullptr);
  // Runs before the plan is set, so the fault cannot hit the setup's own calls.
  host.ParamsSetup();
  c.plan(host.faults());
  const simhost::CommandResult r = host.UpdateParamsUi();
  EXPECT_EQ(r.err, c.err) << r.ToString();
  std::vector<int> faulted;
  for (std::size_t i = 0; i < r.journal.size(); ++i) {
    if (r.journal[i].fault)
      faulted.push_back(static_cast<int>(i + 1));
  }
  EXPECT_EQ(faulted, c.faulted) << r.ToString();
  EXPECT_EQ(r.FaultHit(), !c.faulted.empty());
  // Even with a fault injected, the host must find suites, handles and checkouts balanced at the
  // end of the command.
  EXPECT_NO_HOST_PROBLEMS(r);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Plans, FaultsTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Each command makes its first checkout afresh. If the count ran on, the second command would
// begin with checkout 4 and the plan for checkout 1 would miss it.
TEST(FaultsTest, CountersStartAfreshWithEveryCommand) {
  simhost::Host host(&Sequence, nullptr);
  host.ParamsSetup();
  host.faults().FailCall("checkout_param", 1, 9);
  EXPECT_EQ(host.UpdateParamsUi().err, 9);
  EXPECT_EQ(host.UpdateParamsUi().err, 9);
  host.faults().Clear();
  EXPECT_EQ(host.UpdateParamsUi().err, 0);
}

TEST(FaultsTest, OrdinalCountsEveryCallOfTheCommand) {
  simhost::Host host(&Sequence, nullptr);
  host.ParamsSetup();
  // A run without faults gives the length that the loop below steps through.
  const std::size_t calls = host.UpdateParamsUi().journal.size();
  ASSERT_EQ(calls, 12u);
  for (int n = 1; n <= static_cast<int>(calls); ++n) {
    // Drops the previous ordinal, so that one call at most is planned to fail in each round.
    host.faults().Clear();
    host.faults().FailOrdinal(n, 3);
    const simhost::CommandResult r = host.UpdateParamsUi();
    ASSERT_GE(r.journal.size(), static_cast<std::size_t>(n)) << r.ToString();
    const simhost::Call& call = r.journal[static_cast<std::size_t>(n - 1)];
    // Calls 2 to 5, the host_ functions, return no error code, so the plan passes them by. The
    // other eight must carry the fault.
    EXPECT_EQ(call.can_fail, call.name.rfind("host_", 0) != 0) << call.ToString();
    EXPECT_EQ(r.FaultHit(), call.can_fail) << "call " << n << "\n" << r.ToString();
  }
  host.faults().Clear();
  // Ordinal 13 lies just past the last call, so nothing may be hit.
  host.faults().FailOrdinal(static_cast<int>(calls) + 1, 3);
  EXPECT_FALSE(host.UpdateParamsUi().FaultHit());
}

}  // namespace
}  // namespace simhost_test
