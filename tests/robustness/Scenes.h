// Scenes and commands shared by the robustness tests: small layers, so that
// a sweep of every host call stays quick, with real pixels behind them.
#pragma once

#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Host.h"

namespace robustness {

// The commands the sweep and the order tests send.
enum class Cmd { REGISTER, ABOUT, PARAMS_SETUP, USER_CHANGED, UPDATE_UI, PRE_RENDER, RENDER };
const char* CmdName(Cmd cmd);

struct SceneLayout {
  const char* name;
  simhost::pixels::Depth depth = simhost::pixels::Depth::U8;
  PF_RationalScale top_par{1, 1};
  PF_LRect request{0, 0, 96, 64};
  bool null_pre_render_data = false;
  int transfer_entry = 3;  // "In front"
};

// Base, stretched top layer, empty request, no pre-render data, in 8-bit,
// 16-bit and float, and a mode that greys "RGB Only" for the UI commands.
const std::vector<SceneLayout>& Scenes();

// Effect layer 96 × 64, top layer 48 × 32 with the layout's pixel aspect
// ratio, controls fixed for every command (opacity 75, the layout's entry,
// RGB Only ticked).
void BuildScene(simhost::Host& host, const SceneLayout& layout);

// What one command left: its result with the journal, and for pre-render
// the output record and the data it handed over.
struct CommandRun {
  simhost::CommandResult result;
  PF_PreRenderOutput pre_render_output{};
  bool record_handed_over = false;
  std::vector<std::byte> record;
  std::vector<A_long> unreturned_checkouts;
};

// Sends `cmd` with the host's current fault plan. The render command first
// gets a clean pre-render of the layout's request (no faults), so only the
// render sees the plan; the plan is left as it was.
CommandRun RunCommand(simhost::Host& host, Cmd cmd, const SceneLayout& layout);

}  // namespace robustness
