// Helpers shared by the entry tests: commands by selector, and the suite
// traffic of a command read from the host's journal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"

namespace entry_test {

// The suites the effect uses, as SuiteTraffic names them.
inline const std::string PARAM_UTILS = "PF Param Utils Suite 2";
inline const std::string HANDLE = "PF Handle Suite 2";
inline const std::string WORLD = "PF World Suite 2";
inline const std::string WORLD_TRANSFORM = "PF World Transform Suite 1";

// The host's AcquireSuite and ReleaseSuite calls, in order, as
// "+PF Handle Suite 2" and "-PF Handle Suite 2".
inline std::vector<std::string> SuiteTraffic(const simhost::CommandResult& r) {
  std::vector<std::string> traffic;
  for (const simhost::Call& call : r.journal.calls()) {
    const bool acquire = call.name == "AcquireSuite";
    if (!acquire && call.name != "ReleaseSuite")
      continue;
    traffic.push_back((acquire ? "+" : "-") + call.args.String("name").value_or("") + " " +
                      call.args.Shown("version"));
  }
  return traffic;
}

inline constexpr PF_LRect WHOLE_FRAME{0, 0, 640, 480};

// Sends the command of `selector` the way the host does (a frame for the
// render pair: pre-render first when `selector` is 24).
inline simhost::CommandResult SendAsHost(simhost::Host& host, PF_Cmd selector) {
  switch (selector) {
    case PF_Cmd_ABOUT:
      return host.About();
    case PF_Cmd_GLOBAL_SETUP:
      return host.GlobalSetup();
    case PF_Cmd_PARAMS_SETUP:
      return host.Send(PF_Cmd_PARAMS_SETUP);  // any write shows
    case PF_Cmd_USER_CHANGED_PARAM:
      return host.UserChangedParam(3);
    case PF_Cmd_UPDATE_PARAMS_UI:
      return host.UpdateParamsUi();
    case PF_Cmd_SMART_PRE_RENDER:
      return host.SmartPreRender(WHOLE_FRAME);
    case PF_Cmd_SMART_RENDER:
      host.SmartPreRender(WHOLE_FRAME);
      return host.SmartRender();
    default:
      return host.Send(selector);
  }
}

// Sends `selector` as a session reaches it: the parameters declared first
// (unless it is parameter setup itself), and for a render the frame's
// pre-render. `faults` apply to that one command.
inline simhost::CommandResult SendInSession(
    simhost::Host& host, PF_Cmd selector,
    const std::function<void(simhost::FaultPlan&)>& faults = {}) {
  if (selector != PF_Cmd_PARAMS_SETUP) {
    EXPECT_NO_HOST_PROBLEMS(host.ParamsSetup());
  }
  if (selector == PF_Cmd_SMART_RENDER) {
    EXPECT_NO_HOST_PROBLEMS(host.SmartPreRender(WHOLE_FRAME));
  }
  if (faults)
    faults(host.faults());
  simhost::CommandResult r =
      selector == PF_Cmd_SMART_RENDER ? host.SmartRender() : SendAsHost(host, selector);
  host.faults().Clear();
  return r;
}

// A top layer whose pixels are twice as wide as the effect's: render
// stretches it into a world of its own before compositing.
inline void UseWideTopLayer(simhost::Host& host) {
  host.scene().effect_layer.ref_width = 64;
  host.scene().effect_layer.ref_height = 48;
  simhost::Layer top;
  top.ref_width = 32;
  top.ref_height = 24;
  top.par = PF_RationalScale{2, 1};
  host.scene().top_layer = top;
}

// A host with the effect linked in and its parameters declared.
class LinkedEffect : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup()); }
  simhost::Host host{&kx::MainEntry, &kx::PluginDataEntryFunction2};
};

}  // namespace entry_test
