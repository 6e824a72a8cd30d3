// What one command left behind: its result code, journal, the problems the
// host's checks found, and the records before and after.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Journal.h"
#include "simhost/image/Image.h"

namespace simhost {

struct CommandResult {
  std::string command;  // "About", "SmartRender", "Send(25)", ...
  PF_Cmd selector = 0;
  PF_Err err = PF_Err_NONE;
  Journal journal;
  std::vector<std::string> problems;  // misuse and imbalances found by the host
  PF_OutData out_before{};
  PF_OutData out_after{};
  std::vector<PF_ParamDef> params_before;  // the command's parameter array
  std::vector<PF_ParamDef> params_after;
  // Time spent drawing in the pixel services (fill, copy, transfer_rect),
  // without the host's journal and checks around them.
  std::chrono::steady_clock::duration pixel_time{};

  bool ok() const { return err == PF_Err_NONE && problems.empty(); }
  bool FaultHit() const { return journal.FaultHit(); }
  bool OutDataUntouched() const;  // byte for byte
  bool ParamsUntouched() const;   // byte for byte
  std::string ToString() const;   // command, result, problems and journal, for failure messages
};

struct LayerCheckout {
  A_long id = 0;
  PF_ParamIndex index = 0;
  bool top_layer = false;  // the scene's top layer rather than the effect's own
  PF_RenderRequest request{};
  PF_LRect max_rect{};
  PF_LRect result_rect{};  // max rect clipped to the request: what render lends
};

struct PreRenderResult : CommandResult {
  PF_PreRenderOutput output_before{};
  PF_PreRenderOutput output{};  // as the effect left it
  std::vector<LayerCheckout> checkouts;
  std::string pre_render_handle;  // label of the handle in pre_render_data, if it is one
  std::optional<std::vector<std::byte>> pre_render_bytes;  // its contents when the command ended
};

struct RenderResult : CommandResult {
  PF_SmartRenderInput input{};
  bool output_lent = false;
  PF_EffectWorld output_world{};             // as lent (data points to memory that is gone)
  image::Image output;                       // the output world's pixels when the command ended
  std::vector<A_long> unreturned_checkouts;  // lent layers never checked in (legal: id 0)
  std::optional<CommandResult> disposal;     // the pre-render data's deletion callback, if called
};

}  // namespace simhost
