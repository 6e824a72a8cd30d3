// Every host call of a command (registration, About, parameter setup, the UI commands,
// pre-render and render) failed in turn: once, from there on, with a
// null result, with std::bad_alloc, and with the give-back calls of the
// clean-up failing too. Each case must end with the documented result, a
// balanced ledger, no call the effect should not make after the fault, and
// a clean rerun that succeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "tests/robustness/FaultOracle.h"
#include "tests/robustness/Scenes.h"

namespace robustness {
namespace {

using simhost::FaultAction;
using simhost::FaultPlan;
using simhost::FaultRule;

constexpr PF_Err INJECTED = 37;   // a code no documented path produces
constexpr PF_Err GIVE_BACK = 41;  // for the clean-up's own calls

void Onward(FaultPlan& plan, int n, FaultAction action) {
  plan.Add(FaultRule{{}, {}, {}, n, true, action, INJECTED});
}

// The give-back calls of the clean-up fail (or throw) whenever they come.
void GiveBacksFail(FaultPlan& plan, FaultAction action) {
  for (const char* call : {"ReleaseSuite", "checkin_layer_pixels", "PF_DisposeWorld"}) {
    plan.Add(FaultRule{call, {}, {}, 1, true, action, GIVE_BACK});
  }
}

struct OrdinalPlan {
  const char* name;
  void (*add)(FaultPlan&, int n);
};

// Each is applied at every call ordinal n of the command.
const OrdinalPlan ORDINAL_PLANS[] = {
    {"fail", [](FaultPlan& p, int n) { p.FailOrdinal(n, INJECTED); }},
    {"fail-onward", [](FaultPlan& p, int n) { p.FailOrdinalsFrom(n, INJECTED); }},
    {"null", [](FaultPlan& p, int n) { p.NullOrdinal(n); }},
    {"null-onward", [](FaultPlan& p, int n) { Onward(p, n, FaultAction::NULL_RESULT); }},
    {"bad_alloc", [](FaultPlan& p, int n) { p.ThrowOrdinal(n); }},
    {"bad_alloc-onward", [](FaultPlan& p, int n) { Onward(p, n, FaultAction::THROW_BAD_ALLOC); }},
    {"fail+give-backs-fail",
     [](FaultPlan& p, int n) {
       p.FailOrdinal(n, INJECTED);
       GiveBacksFail(p, FaultAction::FAIL);
     }},
    {"bad_alloc+give-backs-throw",
     [](FaultPlan& p, int n) {
       p.ThrowOrdinal(n);
       GiveBacksFail(p, FaultAction::THROW_BAD_ALLOC);
     }},
};

struct SweepParam {
  Cmd cmd;
  SceneLayout scene;
};

std::string ParamName(const testing::TestParamInfo<SweepParam>& info) {
  return std::string(CmdName(info.param.cmd)) + "_" + info.param.scene.name;
}

void PrintTo(const SweepParam& p, std::ostream* os) {
  *os << CmdName(p.cmd) << "/" << p.scene.name;
}

class FaultSweep : public testing::TestWithParam<SweepParam> {
 public:
  static void TearDownTestSuite() {
    std::cout << "[ sweep    ] all commands and scenes: " << total_cases_ << " cases, "
              << total_wrong_ << " wrong, " << total_known_ << " known\n";
  }

 protected:
  // A host of its own for every case, parameters declared, scene built.
  std::unique_ptr<simhost::Host> NewHost() {
    auto host = std::make_unique<simhost::Host>(&kx::MainEntry, &kx::PluginDataEntryFunction2);
    host->ParamsSetup();
    BuildScene(*host, GetParam().scene);
    return host;
  }

  // Runs the command under `plan` and checks everything; "" when right.
  // `known` tells whether what went wrong is the known format fallback.
  std::string RunCase(const FaultPlan& plan, std::size_t* calls_seen, bool* known) {
    const SweepParam& p = GetParam();
    auto host = NewHost();
    host->faults() = plan;
    const CommandRun run = RunCommand(*host, p.cmd, p.scene);
    host->faults().Clear();
    if (calls_seen)
      *calls_seen = run.result.journal.size();
    *known = IsKnownFormatFallback(run.result);

    std::string why = CheckOutcome(run.result.journal, run.result.err);
    for (const std::string& problem : run.result.problems)
      why += problem + "; ";
    for (A_long id : run.unreturned_checkouts) {
      if (id != 0)
        why += "checkout id " + std::to_string(id) + " never checked in; ";
    }
    if (p.cmd == Cmd::PRE_RENDER)
      why += CheckPreRender(run);
    for (const std::string& problem : host->EndFrame())
      why += problem + "; ";
    if (host->LiveHandles() != 0)
      why += std::to_string(host->LiveHandles()) + " handle(s) left; ";

    const CommandRun rerun = RunCommand(*host, p.cmd, p.scene);
    if (rerun.result.err != PF_Err_NONE || !rerun.result.problems.empty() ||
        rerun.result.journal.Names() != baseline_.result.journal.Names()) {
      why += "the clean rerun differs from the first clean run: " + rerun.result.ToString() + "; ";
    }
    host->EndFrame();
    for (const std::string& problem : host->Problems()) {
      if (why.find(problem) == std::string::npos)
        why += problem + "; ";
    }
    if (!why.empty())
      why += "\n" + run.result.ToString();
    return why;
  }

  // Pre-render data only from a pre-render that succeeded, holding the
  // record a clean run writes; rectangles untouched when a checkout failed.
  std::string CheckPreRender(const CommandRun& run) const {
    std::string why;
    if (run.result.err != PF_Err_NONE && run.pre_render_output.pre_render_data != nullptr) {
      why += "a failed pre-render handed over pre-render data; ";
    }
    if (run.record_handed_over && run.record != baseline_.record) {
      why += "the record handed over differs from a clean run's; ";
    }
    const Expected expected = ExpectedFor(run.result.journal);
    if (expected.ended_at && run.result.journal[*expected.ended_at].name == "checkout_layer") {
      const PF_LRect none{};
      const auto same = [](const PF_LRect& a, const PF_LRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
      };
      if (!same(run.pre_render_output.result_rect, none) ||
          !same(run.pre_render_output.max_result_rect, none)) {
        why += "rectangles written after a failed checkout_layer; ";
      }
    }
    return why;
  }

  void Tally(const std::string& label, const std::string& why, bool known) {
    ++cases_;
    if (why.empty())
      return;
    if (known) {
      known_.push_back(label);
      return;
    }
    failures_.push_back(label + ": " + why);
  }

  static inline int total_cases_ = 0;
  static inline int total_wrong_ = 0;
  static inline int total_known_ = 0;
  CommandRun baseline_;
  int cases_ = 0;
  std::vector<std::string> known_;
  std::vector<std::string> failures_;
};

TEST_P(FaultSweep, EveryHostCallFailed) {
  const SweepParam& p = GetParam();
  {
    auto host = NewHost();
    baseline_ = RunCommand(*host, p.cmd, p.scene);
    ASSERT_EQ(baseline_.result.err, PF_Err_NONE) << baseline_.result.ToString();
    ASSERT_TRUE(baseline_.result.problems.empty()) << baseline_.result.ToString();
    ASSERT_TRUE(host->EndFrame().empty());
  }
  const std::size_t k = baseline_.result.journal.size();
  ASSERT_GT(k, 0u);

  // Ordinal plans: n runs on until a run no longer reaches call n, so calls
  // the effect makes in future are swept without editing this test.
  for (const OrdinalPlan& plan : ORDINAL_PLANS) {
    for (int n = 1;; ++n) {
      FaultPlan faults;
      plan.add(faults, n);
      std::size_t calls = 0;
      bool known = false;
      const std::string why = RunCase(faults, &calls, &known);
      Tally(std::string(plan.name) + " at call " + std::to_string(n), why, known);
      if (calls < static_cast<std::size_t>(n))
        break;
    }
  }

  // Suites refused, or handed out null: all of them, and each one alone.
  std::set<std::string> suites;
  for (const simhost::Call& call : baseline_.result.journal.calls()) {
    const std::optional<std::string> name = call.args.String("name");
    if (call.name == "AcquireSuite" && name)
      suites.insert(*name);
  }
  suites.insert("");  // every suite
  for (const std::string& suite : suites) {
    const std::string label = suite.empty() ? "every suite" : "\"" + suite + "\"";
    bool known = false;
    FaultPlan refused;
    refused.RefuseSuite(suite);
    std::string why = RunCase(refused, nullptr, &known);
    Tally(label + " refused", why, known);
    FaultPlan null_suite;
    null_suite.Add(FaultRule{"AcquireSuite", suite, {}, 1, true, FaultAction::NULL_RESULT, 0});
    why = RunCase(null_suite, nullptr, &known);
    Tally(label + " handed out null", why, known);
  }

  total_cases_ += cases_;
  total_wrong_ += static_cast<int>(failures_.size());
  total_known_ += static_cast<int>(known_.size());
  const int documented = cases_ - static_cast<int>(failures_.size() + known_.size());
  std::cout << "[ sweep    ] " << CmdName(p.cmd) << " / " << p.scene.name << ": " << k
            << " host calls, " << cases_ << " cases, " << documented << " as documented, "
            << failures_.size() << " wrong";
  if (!known_.empty())
    std::cout << ", " << known_.size() << " known (format fallback)";
  std::cout << "\n";
  for (const std::string& label : known_)
    std::cout << "[ known    ]   " << label << "\n";
  const std::size_t shown = std::min<std::size_t>(failures_.size(), 5);
  for (std::size_t i = 0; i < shown; ++i)
    ADD_FAILURE() << failures_[i];
  EXPECT_TRUE(failures_.empty()) << failures_.size() << " of " << cases_ << " cases wrong";
}

std::vector<SweepParam> SweepParams() {
  std::vector<SweepParam> params;
  for (const SceneLayout& scene : Scenes()) {
    const bool frame_scene = std::string(scene.name) != "StencilMode";
    const bool ui_scene = std::string(scene.name) == "Base8" || !frame_scene;
    if (std::string(scene.name) == "Base8") {
      params.push_back({Cmd::REGISTER, scene});
      params.push_back({Cmd::ABOUT, scene});
      params.push_back({Cmd::PARAMS_SETUP, scene});
    }
    if (ui_scene) {
      params.push_back({Cmd::USER_CHANGED, scene});
      params.push_back({Cmd::UPDATE_UI, scene});
    }
    params.push_back({Cmd::PRE_RENDER, scene});
    params.push_back({Cmd::RENDER, scene});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultSweep, testing::ValuesIn(SweepParams()), ParamName);

}  // namespace
}  // namespace robustness
