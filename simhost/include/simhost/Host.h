// The simulated host: loads an effect, registers it, sends it commands the
// way After Effects does, and checks after every command what a strict host
// would check. Misuse is reported as problems (strings), never a crash.
//
// Making a host
//   std::string error;
//   auto host = simhost::Host::Load("build/Composite/Composite.so", error);  // null: one-line
//   error simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);     // linked
//   in-process
//
// Commands (each returns a result with err, journal, problems, records)
//   host.Register();  host.registrations()            all ten registration arguments
//   host.About("prior text");                         return_msg: 256 bytes, then a canary;
//                                                     256+ characters: no zero byte in it
//   host.GlobalSetup(prior_out_flags, prior_out_flags2);
//   host.ParamsSetup();                               the host keeps copies of the definitions
//   host.UserChangedParam(3, 38);                     stores entry 38, then sends command 13
//   host.UpdateParamsUi();                            PF_UpdateParamUI changes the kept ui_flags
//   host.Send(25);  r.OutDataUntouched()              any selector; null extra record
//   host.SmartPreRender({0, 0, 640, 480});  host.SmartRender();  host.EndFrame();
//
// Settings for later commands (set them between commands)
//   host.inputs()      PF_InData values: times, quality, field, downsampling,
//                      null_basic_suite, per-command param_values
//   host.SetParamValue(2, 0x320000)                  the kept value (here Opacity 50.0)
//   host.scene()       effect_layer / top_layer (reference size, par, max_rect,
//                      image: at the reference size, lent resampled when the
//                      command is downsampled), depth, memory (REAL,
//                      VIRTUAL: geometry only, NONE)
//   host.overrides()   what render lends: per checkout id and for the output
//                      (null world, null data, width, par, world_flags, origin,
//                      extent_hint), output_rect, request, the format
//                      PF_GetPixelFormat answers, null pre-render data or
//                      pre_render_bytes of the test's choosing
//   host.faults()      FaultPlan (Faults.h): RefuseSuite("PF Handle Suite", 2),
//                      FailCall("checkout_layer", 2, 9), FailCallsFrom(...),
//                      NullResult("host_lock_handle"), ThrowBadAlloc("fill"),
//                      FailOrdinal(n, code) over all calls of a command; the
//                      counters restart with every command; r.FaultHit()
//   host.options()     HostOptions: use the effect's delete_pre_render_data_func or not
//
// Frames: pre-render data and checkout ids live from a frame's pre-render to
// its render. The host disposes of the pre-render data after the render, at
// the next pre-render, at EndFrame/Frame::End, or when the host is destroyed.
//   simhost::Frame frame = host.NewFrame();  // a copy of the host's settings
//   frame.settings().inputs.param_values[2] = 0x190000;
//   frame.PreRender(rect);  frame.Render();  frame.End();
// Each frame belongs to one thread at a time; frames of one host may run on
// several threads at once (ParamsSetup first, settings fixed meanwhile).
// Frames end before their host. One render per pre-render: render ends the
// frame's checkout ids.
//
// What the host checks after every command (problems, never a crash):
// suites acquired and released under the same name and version once each;
// worlds made and disposed of once each; parameters checked out and in;
// handles unlocked, and disposed of or handed over as pre-render data; no
// layer checked out twice or checked in unlent; checkout ids render asks for
// made by the frame's pre-render; worlds passed to fill/copy/transfer_rect
// lent or made in this command and not given back; nothing written to the
// host's records (PF_InData, the parameter array and its definitions, lent
// world records, extra-record inputs, callback tables); return_msg
// zero-terminated, nothing written past it (About: out_flags2, then a
// canary); no exception out of MainEntry; effect_ref of this command. Calls
// that give something back (ReleaseSuite, checkin_*, PF_DisposeWorld) take
// it back even when a fault makes them fail or throw.
//
// Reading results
//   r.err, r.journal.Names(), r.journal.Find("copy")[0].args.Rect("dst"),
//   call.args.Int("id"), call.result.String("world"), call.fault->action (values,
//   Journal.h); r.journal[0].Str() and r.ToString() are text for display and
//   failure messages; host.Problems() collects the problems of every
//   command; EXPECT_NO_HOST_PROBLEMS(host or result) in
//   simhost/HostTesting.h. Pre-render: r.output, r.checkouts, r.pre_render_bytes.
//   Render: r.output (pixels), r.output_world, r.unreturned_checkouts.
//   r.pixel_time: the time drawing in fill, copy and transfer_rect.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Faults.h"
#include "simhost/Registration.h"
#include "simhost/Results.h"
#include "simhost/Settings.h"

namespace simhost {

struct HostCore;
struct FrameState;
class Frame;

class Host {
 public:
  static std::unique_ptr<Host> Load(const std::string& path, std::string& error,
                                    HostOptions options = {});
  Host(PF_MainEntryPtr main, PF_PluginDataEntryFunction2Ptr plugin_data, HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  CommandInputs& inputs();
  Scene& scene();
  RenderOverrides& overrides();
  FaultPlan& faults();
  HostOptions& options();

  CommandResult Register();
  std::vector<Registration> registrations() const;

  CommandResult About(const std::string& prior_message = "");
  CommandResult GlobalSetup(A_long prior_out_flags = 0, A_long prior_out_flags2 = 0);
  CommandResult ParamsSetup();
  CommandResult UserChangedParam(PF_ParamIndex index,
                                 std::optional<int32_t> new_value = std::nullopt);
  CommandResult UpdateParamsUi();
  // Any selector, with the parameter array and a null extra record. The
  // output record starts as a byte pattern, so that any write shows.
  CommandResult Send(PF_Cmd selector);

  // The host's own frame, taking the host's settings at every call.
  PreRenderResult SmartPreRender(const PF_LRect& request);
  RenderResult SmartRender();
  std::vector<std::string> EndFrame();  // problems found at frame end
  Frame NewFrame();

  // Parameters as the host keeps them; position 0 is the input layer.
  PF_ParamIndex ParamCount() const;
  PF_ParamDef Param(PF_ParamIndex index) const;
  std::vector<std::string> PopupEntries(PF_ParamIndex index) const;
  std::string CheckboxLabel(PF_ParamIndex index) const;
  bool SetParamValue(PF_ParamIndex index, int32_t value);

  std::vector<std::string> Problems() const;  // of every command so far
  void ClearProblems();
  std::size_t LiveHandles() const;

 private:
  std::unique_ptr<HostCore> core_;
  std::unique_ptr<FrameState> frame_;
};

class Frame {
 public:
  Frame(Frame&& other) noexcept;
  Frame& operator=(Frame&&) = delete;
  ~Frame();  // ends the frame

  FrameSettings& settings();
  PreRenderResult PreRender(const PF_LRect& request);
  RenderResult Render();
  std::vector<std::string> End();  // disposes of held pre-render data; problems found

 private:
  friend class Host;
  Frame(HostCore& core, const FrameSettings& settings);
  HostCore* core_;
  std::unique_ptr<FrameState> state_;
};

}  // namespace simhost
