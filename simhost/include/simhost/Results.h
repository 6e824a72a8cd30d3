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

// A world the host would not lend or make because its pixels would exceed
// the host's limit (HostOptions::max_world_bytes); the call then fails with
// out of memory.
struct RefusedWorld {
  enum class Kind { LAYER, OUTPUT, NEW };  // a checked-out layer, the output, PF_NewWorld's
  Kind kind = Kind::NEW;
  int64_t width = 0;
  int64_t height = 0;
  pixels::Depth depth = pixels::Depth::U8;
};

// A transfer_rect the effect asked for with a composite mode, as it gave it.
struct TransferCall {
  PF_TransferMode mode = 0;
  std::optional<PF_LRect> src;  // none: the whole source world
  A_long x = 0;                 // where src's top-left lands in the destination world
  A_long y = 0;
};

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
  // What the journal shows as calls, as values for a program to act on.
  std::vector<RefusedWorld> refused_worlds;
  std::vector<TransferCall> transfers;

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
