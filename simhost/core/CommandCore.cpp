// Building a command's records, calling the effect, the call hook and the
// checks made when the command ends.
#include <cstring>
#include <exception>
#include <new>
#include <set>

#include "simhost/core/Callbacks.h"
#include "simhost/core/Command.h"

namespace simhost {
namespace {

constexpr unsigned char kCanaryByte = 0xC5;
// The effect API version the host reports in every PF_InData.
constexpr A_u_long kApiVersionMajor = 13;
constexpr A_u_long kApiVersionMinor = 28;

template <typename T>
void CopyBytes(T& to, const T& from) {
  std::memcpy(static_cast<void*>(&to), &from, sizeof(T));
}

}  // namespace

// With inject_faults false the command gets an empty FaultPlan instead of the host's. The records
// set up here point at one another inside this object, so it must not move afterwards.
Command::Command(HostCore& core, std::string name, PF_Cmd selector, const CommandInputs& inputs,
                 FrameState* frame, bool inject_faults)
    : core_(core),
      name_(std::move(name)),
      selector_(selector),
      inputs_(inputs),
      frame_(frame),
      faults_(inject_faults ? core.faults : FaultPlan{}) {
  in_.inter = InteractCallbacks();
  utils_ = UtilCallbacks();
  in_.utils = &utils_;
  in_.effect_ref = effect_ref();
  in_.quality = inputs.quality;
  in_.version_major = kApiVersionMajor;
  in_.version_minor = kApiVersionMinor;
  in_.current_time = inputs.current_time;
  in_.time_step = inputs.time_step;
  in_.total_time = inputs.total_time;
  in_.time_scale = inputs.time_scale;
  in_.field = inputs.field;
  in_.downsample_x = inputs.downsample_x;
  in_.downsample_y = inputs.downsample_y;
  in_.pixel_aspect_ratio = PF_RationalScale{1, 1};
  // Stores the address only, so it does not matter that basic_suite_ is filled on the next line.
  in_.pica_basicP = inputs.null_basic_suite ? nullptr : &basic_suite_;
  basic_suite_ = BasicSuite();
  std::memset(block_.canary, kCanaryByte, sizeof block_.canary);
  {
    // core.params is shared by the host's commands, so its definitions are copied under the lock;
    // from then on this command works on its own param_defs_.
    std::lock_guard lock(core.mu);
    param_defs_ = core.params.Array(inputs.param_values);
  }
  // These pointers go straight into param_defs_, so that vector must not grow or be reassigned
  // once they are taken.
  for (PF_ParamDef& def : param_defs_)
    param_ptrs_.push_back(&def);
}

// Copies the bytes now but keeps just the address of the original, which must stay valid until
// CheckGuards compares the two. The text in `what` completes the message "the effect wrote to
// ...".
void Command::Guard(std::string what, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  guards_.push_back({std::move(what), data, std::vector<unsigned char>(bytes, bytes + size)});
}

PF_Err Command::CallMainEntry(void* extra) {
  Guard("PF_InData", &in_, sizeof in_);
  Guard("the utility callbacks", &utils_, sizeof utils_);
  Guard("the basic suite", &basic_suite_, sizeof basic_suite_);
  Guard("the parameter array", param_ptrs_.data(), param_ptrs_.size() * sizeof(PF_ParamDef*));
  // One guard per definition lets the problem name the parameter by its index, which a single
  // guard over the array could not do.
  for (std::size_t i = 0; i < param_defs_.size(); ++i) {
    Guard("the host's definition of parameter " + std::to_string(i), &param_defs_[i],
          sizeof(PF_ParamDef));
  }
  // Besides going into the result, this copy is what CheckoutLayer reads parameter types from, so
  // an effect that overwrites a definition cannot change which indices count as layers.
  params_before_.resize(param_defs_.size());
  if (!param_defs_.empty())
    std::memcpy(params_before_.data(), param_defs_.data(),
                param_defs_.size() * sizeof(PF_ParamDef));
  CopyBytes(out_before_, block_.out);

  // Set for the length of the call, so callbacks can find this command; the destructor restores
  // the previous one on the normal return and after an exception alike.
  CommandInFlight in_flight(this);
  try {
    return core_.entries.main(selector_, &in_, &block_.out, param_ptrs_.data(), &classic_output_,
                              extra);
  } catch (const std::exception& e) {
    Problem(std::string("an exception escaped MainEntry: ") + e.what());
  } catch (...) {
    Problem("an exception escaped MainEntry");
  }
  return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

PF_Err Command::CallRegistration() {
  CommandInFlight in_flight(this);
  try {
    return core_.entries.plugin_data(this, RegistrationCallback(), &basic_suite_,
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

// There are three outcomes: no fault gives nullopt, a bad_alloc fault throws, and another fault is
// returned for the caller to act on. Because this can throw, callers that take something back from
// the effect do so before calling it, and callers that hand something out do so after.
std::optional<Injection> Command::Enter(simhost::Call call, bool can_fail, bool can_null,
                                        std::string_view suite, int32_t version) {
  call.can_fail = can_fail;
  call.can_null = can_null;
  journal_.Add(std::move(call));
  // The name is read from the journal entry because `call` has been moved from.
  const std::optional<Injection> injection =
      faults_.Decide(CallKey{journal_.back().name, suite, version, can_fail, can_null});
  if (!injection)
    return std::nullopt;
  journal_.back().fault = injection->Describe();
  if (injection->action == FaultAction::kThrowBadAlloc)
    throw std::bad_alloc();
  return injection;
}

void Command::Problem(std::string text) {
  problems_.push_back(name_ + ": " + text);
}

// Records a problem but does not stop the call; the caller goes on with this command whatever ref
// was.
void Command::CheckEffectRef(PF_ProgPtr ref, const char* call) {
  if (ref != effect_ref())
    Problem(std::string(call) + " with an effect_ref that is not this command's");
}

// Includes ids lent as a null world, since those sit in lent_layers_ too until they are checked
// in.
std::vector<A_long> Command::UnreturnedCheckouts() const {
  std::vector<A_long> ids;
  for (const auto& [id, entry] : lent_layers_)
    ids.push_back(id);
  return ids;
}

void Command::CheckReturnMsg() {
  for (unsigned char byte : block_.canary) {
    // The first changed byte is enough; stopping there gives one problem per command however long
    // the overrun is.
    if (byte != kCanaryByte) {
      Problem("wrote past the end of the output record (return_msg's 256 bytes and out_flags2)");
      break;
    }
  }
  // The search is bounded by the array's size: 255 characters and a zero pass, 256 characters
  // without one are reported.
  if (!std::memchr(block_.out.return_msg, 0, sizeof block_.out.return_msg)) {
    Problem("return_msg holds no zero byte within its 256 bytes");
  }
  if (selector_ == PF_Cmd_ABOUT && block_.out.out_flags2 != out_before_.out_flags2) {
    Problem(
        "About changed out_flags2, the field right after return_msg: a write past its 256 bytes");
  }
}

// Compares byte by byte, padding included. A write that puts back the same bytes goes unnoticed.
void Command::CheckGuards() {
  for (const GuardedBytes& g : guards_) {
    if (std::memcmp(g.data, g.snapshot.data(), g.snapshot.size()) != 0) {
      Problem("the effect wrote to " + g.what);
    }
  }
}

void Command::CheckLedger() {
  for (const auto& [suite, count] : suites_) {
    // The count is acquisitions not yet matched by a release: two acquires and one release leave 1
    // outstanding.
    if (count > 0) {
      Problem("suite \"" + suite.first + "\" version " + std::to_string(suite.second) +
              " acquired and not released (" + std::to_string(count) + " outstanding)");
    }
  }
  for (const auto& entry : worlds_.entries()) {
    // Layer and output worlds are lent by the host, so only kNew worlds are the effect's to
    // dispose of.
    if (entry->kind == WorldKind::kNew && entry->live)
      Problem("world " + entry->label + " never disposed of");
  }
  for (const ParamLoan& loan : param_loans_) {
    Problem("parameter " + std::to_string(loan.index) + " checked out and never checked in");
  }
  // A command may lock a handle that another command made, so both lists are looked at. The set
  // keeps a handle that was made and locked here, or locked twice, from being reported more than
  // once.
  std::set<std::string> touched(handles_made_.begin(), handles_made_.end());
  touched.insert(handles_locked_.begin(), handles_locked_.end());
  for (const HandleState& h : core_.handles.States({touched.begin(), touched.end()})) {
    if (h.live && h.locks > 0)
      Problem("handle " + h.label + " locked and never unlocked");
  }
  // Leaks are charged to the command that made the handle; one handed over may outlive it.
  for (const HandleState& h : core_.handles.States(handles_made_)) {
    if (h.live && !h.handed_over)
      Problem("handle " + h.label + " leaked: neither disposed of nor handed over");
  }
}

// The three checks come first because they append to problems_, which is copied into the result
// below.
void Command::Finish(CommandResult& result) {
  CheckReturnMsg();
  CheckGuards();
  CheckLedger();
  result.command = name_;
  result.selector = selector_;
  result.journal = journal_;
  result.problems = problems_;
  result.pixel_time = pixel_time_;
  CopyBytes(result.out_before, out_before_);
  CopyBytes(result.out_after, block_.out);
  result.params_before = params_before_;
  result.params_after.resize(param_defs_.size());
  // data() of an empty vector may be null, which memcpy does not accept even for zero bytes.
  if (!param_defs_.empty()) {
    std::memcpy(result.params_after.data(), param_defs_.data(),
                param_defs_.size() * sizeof(PF_ParamDef));
  }
}

}  // namespace simhost
