// Random legal sequences of the effect's commands against the simulated
// host: about, global setup, parameter setup, user-changed and update-UI
// commands (also while a frame is in flight), pre-render and render,
// abandoned frames, empty requests, and scenes and parameter values changed
// between frames, and now and then one host call failing. The host's checks
// must pass at every command boundary, a faulted command must end as the
// fault sweep documents, and every render without a fault must equal the
// same frame rendered alone by a fresh host: nothing of one command may
// reach the next.
//
// Each sequence is one seed; a failure prints it. Replay one with
//   KX_SEED=<seed> robustness_tests --gtest_filter='CommandOrder.*'
// KX_SEEDS=<n> runs n sequences instead of the default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "tests/robustness/FaultOracle.h"
#include "tests/robustness/Scenes.h"

namespace robustness {
namespace {

constexpr uint32_t DEFAULT_SEEDS = 300;
constexpr int COMMANDS_PER_SEQUENCE = 40;

class Sequence {
 public:
  explicit Sequence(uint32_t seed) : rng_(seed), host_(NewHost()) {}

  // The sequence's failure, with the commands that led to it; "" when none.
  std::string Run() {
    if (Pick(2) == 0)
      Send("About", host_->About(std::string(Pick(300), 'a')));
    if (Pick(2) == 0)
      Send("GlobalSetup", host_->GlobalSetup());
    Send("ParamsSetup", host_->ParamsSetup());
    for (int i = 0; i < COMMANDS_PER_SEQUENCE && failure_.empty(); ++i)
      Step();
    if (failure_.empty())
      Boundary("EndFrame", host_->EndFrame(), true);
    return failure_.empty() ? "" : failure_ + "\ncommands:\n" + log_;
  }

 private:
  static std::unique_ptr<simhost::Host> NewHost() {
    return std::make_unique<simhost::Host>(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void Step() {
    if (Pick(8) == 0)
      PlanFault();
    switch (Pick(10)) {
      case 0:
        Send("About", host_->About("earlier"));
        break;
      case 1: {
        const int entry = 1 + Pick(41);
        kept_[3] = entry;
        Send("UserChangedParam " + std::to_string(entry), host_->UserChangedParam(3, entry));
        break;
      }
      case 2:
        Send("UpdateParamsUi", host_->UpdateParamsUi());
        break;
      case 3:
      case 4:
        PreRender();
        break;
      case 5:
      case 6:
        Render();
        break;
      case 7:
        if (!pending_)
          ChangeScene();
        break;
      case 8:
        if (!pending_)
          ChangeParams();
        break;
      default:
        Boundary("EndFrame", host_->EndFrame(), true);
        pending_ = false;
        break;
    }
    host_->faults().Clear();
  }

  // One call of the next command fails, returns null or throws.
  void PlanFault() {
    const int n = 1 + Pick(30);
    const int kind = Pick(3);
    if (kind == 0)
      host_->faults().FailOrdinal(n, 37);
    if (kind == 1)
      host_->faults().NullOrdinal(n);
    if (kind == 2)
      host_->faults().ThrowOrdinal(n);
    log_ += "  fault " +
            std::string(kind == 0   ? "fail"
                        : kind == 1 ? "null"
                                    : "bad_alloc") +
            " at call " + std::to_string(n) + " of the next command\n";
  }

  void PreRender() {
    PF_LRect request{0, 0, 96, 64};
    if (Pick(4) == 0)
      request = PF_LRect{10, 10, 10 + Pick(2) * 40, 50};  // often empty
    if (Pick(4) == 0)
      request = PF_LRect{-20 + Pick(40), -20 + Pick(40), 20 + Pick(120), 20 + Pick(90)};
    const simhost::PreRenderResult r = host_->SmartPreRender(request);
    request_ = request;
    pending_ = r.err == PF_Err_NONE;
    record_ = r.pre_render_bytes.has_value();
    Send("SmartPreRender " + RectText(request), r);
  }

  void Render() {
    if (!pending_)
      return;
    const simhost::RenderResult r = host_->SmartRender();
    pending_ = false;
    Send("SmartRender", r);
    // A frame whose pre-render lost its record, or whose render was
    // faulted, is not the frame a fresh host renders.
    if (!failure_.empty() || r.FaultHit() || !record_)
      return;
    const simhost::RenderResult alone = RenderAlone();
    if (alone.err != r.err || alone.output.bytes != r.output.bytes) {
      failure_ = "the render differs from the same frame rendered alone by a fresh host (result " +
                 std::to_string(r.err) + ", alone " + std::to_string(alone.err) + ")";
    }
  }

  // The frame just rendered, by a host that has seen nothing else.
  simhost::RenderResult RenderAlone() {
    auto fresh = NewHost();
    fresh->ParamsSetup();
    fresh->scene() = host_->scene();
    fresh->inputs() = host_->inputs();
    fresh->overrides() = host_->overrides();
    for (const auto& [index, value] : kept_)
      fresh->SetParamValue(index, value);
    fresh->SmartPreRender(request_);
    return fresh->SmartRender();
  }

  void ChangeScene() {
    const SceneLayout& layout =
        Scenes()[static_cast<std::size_t>(Pick(static_cast<int>(Scenes().size())))];
    BuildScene(*host_, layout);
    if (Pick(3) == 0)
      host_->inputs().downsample_x = PF_RationalScale{1, 2};
    if (Pick(3) == 0)
      host_->inputs().downsample_y = PF_RationalScale{1, 1 + static_cast<A_u_long>(Pick(3))};
    host_->inputs().current_time = Pick(100);
    log_ += "  scene " + std::string(layout.name) + "\n";
  }

  // The host's kept values take over from the scene's per-command values.
  void ChangeParams() {
    host_->inputs().param_values.clear();
    kept_[2] = Pick(101) << 16;
    kept_[3] = 1 + Pick(41);
    kept_[4] = Pick(2);
    for (const auto& [index, value] : kept_)
      host_->SetParamValue(index, value);
    log_ += "  params opacity " + std::to_string(kept_[2] >> 16) + " entry " +
            std::to_string(kept_[3]) + " rgb " + std::to_string(kept_[4]) + "\n";
  }

  void Send(const std::string& what, const simhost::CommandResult& r) {
    log_ += "  " + what + " -> " + std::to_string(r.err) + "\n";
    if (IsKnownFormatFallback(r)) {  // known: the host refused the copy, the code was passed up
      log_ += "  (known: format fallback)\n";
      host_->ClearProblems();
      return;
    }
    const std::string why = r.FaultHit()           ? CheckOutcome(r.journal, r.err)
                            : r.err != PF_Err_NONE ? "returned " + std::to_string(r.err)
                                                   : "";
    if (!why.empty())
      failure_ = what + ": " + why + "\n" + r.ToString();
    Boundary(what, r.problems, false);
  }

  // The host's checks at a command boundary; no handle may stay beyond the
  // pre-render data of a frame in flight.
  void Boundary(const std::string& what, const std::vector<std::string>& problems,
                bool frame_ended) {
    for (const std::string& p : problems)
      failure_ += what + ": " + p + "\n";
    for (const std::string& p : host_->Problems()) {
      if (failure_.find(p) == std::string::npos)
        failure_ += p + "\n";
    }
    const std::size_t allowed = frame_ended ? 0 : 1;
    if (host_->LiveHandles() > allowed) {
      failure_ += std::to_string(host_->LiveHandles()) + " handles live after " + what + "\n";
    }
  }

  static std::string RectText(const PF_LRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  }

  std::mt19937 rng_;
  std::unique_ptr<simhost::Host> host_;
  std::map<PF_ParamIndex, int32_t> kept_;
  PF_LRect request_{};
  bool pending_ = false;
  bool record_ = false;  // the pending frame's pre-render handed over a record
  std::string log_;
  std::string failure_;
};

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

TEST(CommandOrder, RandomLegalSequences) {
  std::vector<uint32_t> seeds;
  if (std::getenv("KX_SEED")) {
    seeds.push_back(EnvNumber("KX_SEED", 0));
  } else {
    for (uint32_t s = 1; s <= EnvNumber("KX_SEEDS", DEFAULT_SEEDS); ++s)
      seeds.push_back(s);
  }
  int failed = 0;
  for (uint32_t seed : seeds) {
    const std::string failure = Sequence(seed).Run();
    if (failure.empty())
      continue;
    ++failed;
    ADD_FAILURE() << "seed " << seed << " (replay: KX_SEED=" << seed
                  << " robustness_tests --gtest_filter='CommandOrder.*')\n"
                  << failure;
    if (failed == 3)
      break;
  }
  std::cout << "[ orders   ] " << seeds.size() << " sequences of " << COMMANDS_PER_SEQUENCE
            << " commands, " << failed << " failed\n";
}

}  // namespace
}  // namespace robustness
