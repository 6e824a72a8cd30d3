// Building a command's records, calling the effect, and the checks made
// when the command ends.
#include "simhost/core/Command.h"

#include <cstring>
#include <exception>
#include <utility>

#include "simhost/core/Callbacks.h"

namespace simhost {
namespace {

// The effect API version the host reports in every PF_InData.
constexpr A_u_long API_VERSION_MAJOR = 13;
constexpr A_u_long API_VERSION_MINOR = 28;

// Copies the whole byte image, padding included, where plain assignment may leave padding behind.
// T must be trivially copyable.
template <typename T>
void CopyBytes(T& to, const T& from) {
  std::memcpy(static_cast<void*>(&to), &from, sizeof(T));
}

}  // namespace

// Members are built in the order Command.h declares them, whatever this list says: log_ has to
// come before the services that take it, and guards_, worlds_ and params_ before layers_. params_
// and layers_ get inputs_, the command's own copy, rather than the caller's reference.
// effect_ref() is just this object's address, so it can be used before construction ends.
Command::Command(HostCore& core, std::string name, PF_Cmd selector, const CommandInputs& inputs,
                 FrameState* frame, bool inject_faults)
    : core_(core),
      selector_(selector),
      inputs_(inputs),
      log_(std::move(name), inject_faults ? core.faults : FaultPlan{}),
      suites_(log_),
      params_(log_, core, selector, inputs_),
      worlds_(log_, core.options.max_world_bytes, frame),
      layers_(log_, guards_, worlds_, params_, selector, inputs_, frame),
      handles_(log_, core, frame),
      registration_(log_, core, effect_ref()),
      utilities_(log_, selector) {
  in_.inter = InteractCallbacks();
  utils_ = UtilCallbacks();
  // in_ points into this object, so a Command has to stay at one address while the effect can use
  // its records.
  in_.utils = &utils_;
  in_.effect_ref = effect_ref();
  in_.quality = inputs.quality;
  in_.version_major = API_VERSION_MAJOR;
  in_.version_minor = API_VERSION_MINOR;
  in_.current_time = inputs.current_time;
  in_.time_step = inputs.time_step;
  in_.total_time = inputs.total_time;
  in_.time_scale = inputs.time_scale;
  in_.field = inputs.field;
  in_.downsample_x = inputs.downsample_x;
  in_.downsample_y = inputs.downsample_y;
  in_.pixel_aspect_ratio.num = 1;
  in_.pixel_aspect_ratio.den = 1;
  in_.pica_basicP = inputs.null_basic_suite ? nullptr : &suites_.basic_suite();
}

void Command::Guard(std::string what, const void* data, std::size_t size) {
  guards_.Guard(std::move(what), data, size);
}

void Command::CheckEffectRef(PF_ProgPtr ref, const char* call) {
  if (ref != effect_ref())
    Problem(std::string(call) + " with an effect_ref that is not this command's");
}

// Snapshots are taken once the records are complete and before the effect runs; a host write to a
// guarded record after this point would be reported as the effect's.
PF_Err Command::CallMainEntry(void* extra) {
  Guard("PF_InData", &in_, sizeof in_);
  Guard("the utility callbacks", &utils_, sizeof utils_);
  Guard("the basic suite", &suites_.basic_suite(), sizeof(SPBasicSuite));
  params_.Lend(guards_);
  utilities_.Lend();

  CommandInFlight in_flight(this);
  try {
    return core_.entries.main(selector_, &in_, &utilities_.out(), params_.array(), &classic_output_,
                              extra);
  } catch (const std::exception& e) {
    Problem(std::string("an exception escaped MainEntry: ") + e.what());
  } catch (...) {
    Problem("an exception escaped MainEntry");
  }
  // Reached only from the catch branches above, since a normal call returns the effect's own code.
  return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

PF_Err Command::CallRegistration() {
  CommandInFlight in_flight(this);
  try {
    // Passes the real basic suite even when null_basic_suite left in_.pica_basicP null.
    return core_.entries.plugin_data(effect_ref(), RegistrationCallback(), &suites_.basic_suite(),
                                     core_.options.host_name.c_str(),
                                     core_.options.host_version.c_str());
  } catch (...) {
    Problem("an exception escaped PluginDataEntryFunction2");
  }
  return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

void Command::CallDeletion(PF_DeletePreRenderDataFunc fn, void* data) {
  CommandInFlight in_flight(this);
  try {
    fn(data);
  } catch (...) {
    Problem("an exception escaped delete_pre_render_data_func");
  }
}

// The checks run before the copies because they can add problems, which log_.problems() then
// carries into the result. Guarded memory must still exist here, since it is compared now.
void Command::Finish(CommandResult& result) {
  utilities_.CheckEnd();
  layers_.CheckEnd();
  guards_.Check(log_);
  suites_.CheckEnd();
  worlds_.CheckEnd();
  params_.CheckEnd();
  handles_.CheckEnd();
  result.command = log_.command_name();
  result.selector = selector_;
  result.journal = log_.journal();
  result.problems = log_.problems();
  result.pixel_time = worlds_.pixel_time();
  result.refused_worlds = worlds_.refused();
  result.transfers = worlds_.transfers();
  CopyBytes(result.out_before, utilities_.out_before());
  CopyBytes(result.out_after, utilities_.out());
  result.params_before = params_.before();
  result.params_after = params_.after();
}

}  // namespace simhost
