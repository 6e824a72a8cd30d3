/*
 * Gives the effect plain function pointers that lead back to the command it is running.
 * CommandInFlight sets the thread's current command for as long as it lives, and a callback looks
 * it up there and forwards the call to the part of the command that does the work. Outside a
 * command, callbacks refuse with an error code, -1 or null, or do nothing where they return
 * nothing. Callback records are built afresh for each caller, while suites are constant tables
 * found by name and version. The current command is kept per thread, so a call from another thread
 * does not find it.
 */
#include "simhost/core/Callbacks.h"

#include <cstdarg>
#include <cstring>

#include "simhost/core/Command.h"

namespace simhost {
namespace {

// The command in flight on this thread, for the callbacks without context.
thread_local Command* t_command = nullptr;

// The command for a call that carries effect_ref. A call outside any
// command has nowhere to be recorded and is refused.
Command* For(PF_ProgPtr ref, const char* call) {
  Command* command = t_command;
  // The reference is only checked, never used to find the command. The call goes on whatever the
  // check found, since its result is not consulted here.
  if (command)
    command->CheckEffectRef(ref, call);
  return command;
}

PF_Err CheckoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                     PF_ParamDef* param) {
  Command* c = For(ref, "checkout_param");
  return c ? c->params().CheckoutParam(index, time, step, scale, param) : PF_Err_INVALID_CALLBACK;
}
PF_Err CheckinParam(PF_ProgPtr ref, PF_ParamDef* param) {
  Command* c = For(ref, "checkin_param");
  return c ? c->params().CheckinParam(param) : PF_Err_INVALID_CALLBACK;
}
PF_Err AddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDef* def) {
  Command* c = For(ref, "add_param");
  return c ? c->params().AddParam(index, def) : PF_Err_INVALID_CALLBACK;
}

PF_Err Copy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
            PF_Rect* dst_r) {
  Command* c = For(ref, "copy");
  return c ? c->worlds().Copy(src, dst, src_r, dst_r) : PF_Err_INVALID_CALLBACK;
}
PF_Err Fill(PF_ProgPtr ref, const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world) {
  Command* c = For(ref, "fill");
  return c ? c->worlds().Fill(color, rect, world) : PF_Err_INVALID_CALLBACK;
}
// Carries no effect_ref, so the command is taken straight from the thread and no reference is
// checked. Outside a command it returns -1, as C's sprintf reports failure by a negative length.
A_long Sprintf(A_char* buffer, const A_char* format, ...) {
  Command* c = t_command;
  if (!c)
    return -1;
  va_list args;
  // The variable arguments can be passed on only as a va_list, which has to be ended in the
  // function that started it, so the length is held until after va_end.
  va_start(args, format);
  const A_long length = c->utilities().Sprintf(buffer, format, args);
  va_end(args);
  return length;
}

PF_Err CheckoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                     A_long time, A_long step, A_u_long scale, PF_CheckoutResult* result) {
  Command* c = For(ref, "checkout_layer");
  return c ? c->layers().CheckoutLayer(index, id, req, time, step, scale, result)
           : PF_Err_INVALID_CALLBACK;
}
// The id is the one the effect chose in checkout_layer during pre-render; it links the pixels
// asked for here to that earlier request.
PF_Err CheckoutLayerPixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** pixels) {
  Command* c = For(ref, "checkout_layer_pixels");
  return c ? c->layers().CheckoutLayerPixels(id, pixels) : PF_Err_INVALID_CALLBACK;
}
PF_Err CheckinLayerPixels(PF_ProgPtr ref, A_long id) {
  Command* c = For(ref, "checkin_layer_pixels");
  return c ? c->layers().CheckinLayerPixels(id) : PF_Err_INVALID_CALLBACK;
}
PF_Err CheckoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
  Command* c = For(ref, "checkout_output");
  return c ? c->layers().CheckoutOutput(output) : PF_Err_INVALID_CALLBACK;
}

// The suite calls have no effect_ref in their signature, so they too go by the thread's command
// alone.
SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
  Command* c = t_command;
  return c ? c->suites().AcquireSuite(name, version, suite) : PF_Err_INVALID_CALLBACK;
}
SPErr ReleaseSuite(const char* name, int32_t version) {
  Command* c = t_command;
  return c ? c->suites().ReleaseSuite(name, version) : PF_Err_INVALID_CALLBACK;
}

PF_Err UpdateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
  Command* c = For(ref, "PF_UpdateParamUI");
  return c ? c->params().UpdateParamUI(index, def) : PF_Err_INVALID_CALLBACK;
}

// There is no error code to return, so null is the only sign of failure, here and in LockHandle.
PF_Handle NewHandle(uint64_t size) {
  Command* c = t_command;
  return c ? c->handles().NewHandle(size) : nullptr;
}
void* LockHandle(PF_Handle handle) {
  Command* c = t_command;
  return c ? c->handles().LockHandle(handle) : nullptr;
}
// Returns nothing, so a call outside a command is dropped without a trace; the same holds for
// DisposeHandle.
void UnlockHandle(PF_Handle handle) {
  if (Command* c = t_command)
    c->handles().UnlockHandle(handle);
}
void DisposeHandle(PF_Handle handle) {
  if (Command* c = t_command)
    c->handles().DisposeHandle(handle);
}

// Fills the suite slots the host does not implement, so that a call through one reaches the
// command, where a null pointer would leave the effect nothing to call.
void UnusedSuiteFunction() {
  if (Command* c = t_command)
    c->suites().UnusedSuiteFunction();
}
PF_Err TransferRect(PF_ProgPtr ref, PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                    const PF_Rect* src_rect, const PF_EffectWorld* src,
                    const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long x, A_long y,
                    PF_EffectWorld* dst) {
  Command* c = For(ref, "transfer_rect");
  return c ? c->worlds().TransferRect(quality, flags, field, src_rect, src, mode, mask, x, y, dst)
           : PF_Err_INVALID_CALLBACK;
}

PF_Err NewWorld(PF_ProgPtr ref, A_long width, A_long height, PF_Boolean clear,
                PF_PixelFormat format, PF_EffectWorld* world) {
  Command* c = For(ref, "PF_NewWorld");
  return c ? c->worlds().NewWorld(width, height, clear, format, world) : PF_Err_INVALID_CALLBACK;
}
PF_Err DisposeWorld(PF_ProgPtr ref, PF_EffectWorld* world) {
  Command* c = For(ref, "PF_DisposeWorld");
  return c ? c->worlds().DisposeWorld(world) : PF_Err_INVALID_CALLBACK;
}
// Takes the world alone, with no effect_ref to check.
PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  Command* c = t_command;
  return c ? c->worlds().GetPixelFormat(world, format) : PF_Err_INVALID_CALLBACK;
}

// The pointer passed in belongs to the registration and is no effect_ref, so it is handed on
// unchecked.
PF_Err Register(PF_PluginDataPtr in_ptr, const A_u_char* name, const A_u_char* match_name,
                const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                A_long major, A_long minor, A_long reserved_info, const A_u_char* support_url) {
  Command* c = t_command;
  return c ? c->registration().Register(in_ptr, name, match_name, category, entry_point_name, kind,
                                        major, minor, reserved_info, support_url)
           : PF_Err_INVALID_CALLBACK;
}

// Filled by name: the host's suites hold more functions after these.
constexpr PF_ParamUtilsSuite2 PARAM_UTILS_SUITE2 = [] {
  PF_ParamUtilsSuite2 s{};
  s.PF_UpdateParamUI = &UpdateParamUI;
  return s;
}();
// The suite tables are constants with static storage, so the pointers SuiteTable returns stay
// valid after the command that acquired them has ended. Starting from a zeroed record leaves each
// function not named here null.
constexpr PF_HandleSuite2 HANDLE_SUITE2 = [] {
  PF_HandleSuite2 s{};
  s.host_new_handle = &NewHandle;
  s.host_lock_handle = &LockHandle;
  s.host_unlock_handle = &UnlockHandle;
  s.host_dispose_handle = &DisposeHandle;
  return s;
}();
constexpr PF_WorldTransformSuite1 WORLD_TRANSFORM_SUITE1 = [] {
  PF_WorldTransformSuite1 s{};
  s.composite_rect = &UnusedSuiteFunction;
  s.blend = &UnusedSuiteFunction;
  s.convolve = &UnusedSuiteFunction;
  s.copy = &UnusedSuiteFunction;
  s.copy_hq = &UnusedSuiteFunction;
  s.transfer_rect = &TransferRect;
  return s;
}();
constexpr PF_WorldSuite2 WORLD_SUITE2 = [] {
  PF_WorldSuite2 s{};
  s.PF_NewWorld = &NewWorld;
  s.PF_DisposeWorld = &DisposeWorld;
  s.PF_GetPixelFormat = &GetPixelFormat;
  return s;
}();

}  // namespace

// Remembers the command that was current, so commands can nest: if B starts while A runs,
// callbacks reach B until its object is destroyed and A again afterwards.
CommandInFlight::CommandInFlight(Command* command) : previous_(t_command) {
  t_command = command;
}
CommandInFlight::~CommandInFlight() {
  // Restoring is right only if the objects end in reverse order on the thread that made them, as
  // local variables do.
  t_command = previous_;
}

// Tables are filled member by member: the host's records hold more members.
PF_InteractCallbacks InteractCallbacks() {
  PF_InteractCallbacks c{};
  c.checkout_param = &CheckoutParam;
  c.checkin_param = &CheckinParam;
  c.add_param = &AddParam;
  return c;
}
PF_UtilCallbacks UtilCallbacks() {
  PF_UtilCallbacks c{};
  c.copy = &Copy;
  c.fill = &Fill;
  c.ansi.sprintf = &Sprintf;
  return c;
}
SPBasicSuite BasicSuite() {
  SPBasicSuite s{};
  s.AcquireSuite = &AcquireSuite;
  s.ReleaseSuite = &ReleaseSuite;
  return s;
}
// Offers only the layer checkout; the functions that hand out pixels are in the smart render's
// record.
PF_PreRenderCallbacks PreRenderCallbacks() {
  PF_PreRenderCallbacks c{};
  c.checkout_layer = &CheckoutLayer;
  return c;
}
PF_SmartRenderCallbacks SmartRenderCallbacks() {
  PF_SmartRenderCallbacks c{};
  c.checkout_layer_pixels = &CheckoutLayerPixels;
  c.checkin_layer_pixels = &CheckinLayerPixels;
  c.checkout_output = &CheckoutOutput;
  return c;
}
PF_PluginDataCB2 RegistrationCallback() {
  return &Register;
}

// Name and version must both match, the name by its text and not its address. Another version of a
// known suite gives null, just as an unknown name does.
const void* SuiteTable(std::string_view name, int32_t version) {
  if (name == kPFParamUtilsSuite && version == kPFParamUtilsSuiteVersion2)
    return &PARAM_UTILS_SUITE2;
  if (name == kPFHandleSuite && version == kPFHandleSuiteVersion2)
    return &HANDLE_SUITE2;
  if (name == kPFWorldTransformSuite && version == kPFWorldTransformSuiteVersion1)
    return &WORLD_TRANSFORM_SUITE1;
  if (name == kPFWorldSuite && version == kPFWorldSuiteVersion2)
    return &WORLD_SUITE2;
  return nullptr;
}

}  // namespace simhost
