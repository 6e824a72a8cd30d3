// One command in flight: the records the host built for it, its journal,
// fault counters and accounting, and the strict checks made when it ends.
// Every host call of the effect arrives at one of the methods below through
// the C callbacks of Callbacks.cpp, and passes Enter first.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostApi.h"
#include "simhost/Faults.h"
#include "simhost/Journal.h"
#include "simhost/Results.h"
#include "simhost/core/FrameState.h"
#include "simhost/core/HostCore.h"
#include "simhost/core/Worlds.h"

namespace simhost {

class Command {
 public:
  // `inject_faults` false: the host's fault plan does not apply (the host's
  // own calls into the effect outside commands, such as the deletion callback).
  Command(HostCore& core, std::string name, PF_Cmd selector, const CommandInputs& inputs,
          FrameState* frame, bool inject_faults = true);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  PF_InData& in_data() { return in_; }
  PF_OutData& out_data() { return block_.out; }
  PF_ProgPtr effect_ref() { return this; }
  HostCore& core() { return core_; }
  const std::string& name() const { return name_; }

  // A record the effect may read but must not write: compared with this
  // snapshot when the command ends.
  void Guard(std::string what, const void* data, std::size_t size);
  // Geometry of the output world that checkout_output lends.
  void SetOutputRect(const PF_LRect& rect) { output_rect_ = rect; }

  // Calls MainEntry with this command's records; an exception that escapes
  // it is a problem and gives PF_Err_INTERNAL_STRUCT_DAMAGED.
  PF_Err CallMainEntry(void* extra);
  PF_Err CallRegistration();
  void CallDeletion(PF_DeletePreRenderDataFunc fn, void* data);
  // The strict checks; fills `result`. Call once, last.
  void Finish(CommandResult& result);

  // The hook of every host call: journals it, then injects the fault the
  // plan asks for (throwing std::bad_alloc for that fault).
  std::optional<Injection> Enter(simhost::Call call, bool can_fail, bool can_null,
                                 std::string_view suite = {}, int32_t version = 0);
  simhost::Call& Last() { return journal_.back(); }  // the call in progress
  void Problem(std::string text);
  void CheckEffectRef(PF_ProgPtr ref, const char* call);

  const WorldEntry* OutputEntry() const { return output_; }
  // The output world's pixels, moved out rather than copied (a copy was an
  // eighth of a frame's memory traffic): only once the effect has returned.
  image::Image TakeOutputPixels() { return output_ ? std::move(output_->memory) : image::Image{}; }
  std::vector<A_long> UnreturnedCheckouts() const;
  const std::vector<std::string>& HandlesMade() const { return handles_made_; }

  // Host calls.
  PF_Err Register(PF_PluginDataPtr in_ptr, const A_u_char* name, const A_u_char* match_name,
                  const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                  A_long major, A_long minor, A_long reserved_info, const A_u_char* support_url);
  PF_Err AddParam(PF_ParamIndex index, PF_ParamDef* def);
  PF_Err CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                       PF_ParamDef* param);
  PF_Err CheckinParam(PF_ParamDef* param);
  PF_Err UpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def);
  A_long Sprintf(A_char* buffer, const A_char* format, va_list args);

  SPErr AcquireSuite(const char* name, int32_t version, const void** suite);
  SPErr ReleaseSuite(const char* name, int32_t version);
  void UnusedSuiteFunction();

  PF_Handle NewHandle(uint64_t size);
  void* LockHandle(PF_Handle handle);
  void UnlockHandle(PF_Handle handle);
  void DisposeHandle(PF_Handle handle);

  PF_Err CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req, A_long time,
                       A_long step, A_u_long scale, PF_CheckoutResult* result);
  PF_Err CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels);
  PF_Err CheckinLayerPixels(A_long id);
  PF_Err CheckoutOutput(PF_EffectWorld** output);

  PF_Err Fill(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world);
  PF_Err Copy(PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r, PF_Rect* dst_r);
  PF_Err TransferRect(PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                      const PF_Rect* src_rect, const PF_EffectWorld* src,
                      const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long x, A_long y,
                      PF_EffectWorld* dst);
  PF_Err NewWorld(A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                  PF_EffectWorld* world);
  PF_Err DisposeWorld(PF_EffectWorld* world);
  PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format);

 private:
  struct GuardedBytes {
    std::string what;
    const void* data;
    std::vector<unsigned char> snapshot;
  };
  struct ParamLoan {
    PF_ParamIndex index;
    A_long id;
  };
  // The world a record names, checking that it is live; null (with a
  // problem) when it is not a usable world of this command.
  WorldEntry* UsableWorld(const PF_EffectWorld* world, const char* call, const char* role);
  std::string WorldLabel(const PF_EffectWorld* world) const;
  const Layer& LayerFor(bool top) const;
  bool InPreRender() const { return selector_ == PF_Cmd_SMART_PRE_RENDER; }
  bool InRender() const { return selector_ == PF_Cmd_SMART_RENDER; }
  void CheckReturnMsg();
  void CheckGuards();
  void CheckLedger();

  HostCore& core_;
  std::string name_;
  PF_Cmd selector_;
  CommandInputs inputs_;
  FrameState* frame_;  // null outside pre-render and render

  PF_InData in_{};
  PF_UtilCallbacks utils_{};
  SPBasicSuite basic_suite_{};
  struct OutBlock {
    PF_OutData out;
    unsigned char canary[32];  // right after return_msg's record: a write past it lands here
  } block_{};
  PF_LayerDef classic_output_{};
  std::vector<PF_ParamDef> param_defs_;
  std::vector<PF_ParamDef*> param_ptrs_;
  std::vector<PF_ParamDef> params_before_;
  PF_OutData out_before_{};

  Journal journal_;
  FaultState faults_;
  std::vector<std::string> problems_;
  std::map<std::pair<std::string, int32_t>, int> suites_;  // acquired minus released
  WorldRegistry worlds_;
  int worlds_made_ = 0;
  std::map<A_long, WorldEntry*> lent_layers_;  // checked out and not checked in
  std::vector<A_long> checked_in_;
  WorldEntry* output_ = nullptr;
  std::optional<PF_LRect> output_rect_;
  std::vector<ParamLoan> param_loans_;
  std::vector<std::string> handles_made_;
  std::vector<std::string> handles_locked_;
  std::vector<GuardedBytes> guards_;
  std::chrono::steady_clock::duration pixel_time_{};
  alignas(16) unsigned char virtual_pixels_[64] = {};
};

}  // namespace simhost
