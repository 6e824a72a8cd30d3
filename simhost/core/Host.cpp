/*
 * Runs a simulated host's commands: most methods build a Command from the current settings,
 * prepare its output record, call the effect and pass the outcome to Finish, which adds the
 * problems to the host's list. Pre-render and render work on a FrameState instead, either the
 * host's own or one owned by a Frame. Parameters, registrations and problems are read and written
 * under the core's mutex, and the getters for them return copies.
 */
#include "simhost/Host.h"

#include <algorithm>
#include <cstring>

#include "simhost/core/Command.h"
#include "simhost/core/FrameOps.h"
#include "simhost/core/HostCore.h"

namespace simhost {
namespace {

// Fills the selector's place for Register, which goes through CallRegistration and not through the
// main entry.
constexpr PF_Cmd REGISTRATION = -1;
constexpr unsigned char UNWRITTEN_BYTE = 0xA5;  // Send's output record, so that any write shows

// The command completes the result first, because Record copies the problems out of it.
CommandResult Finish(HostCore& core, Command& command, PF_Err err) {
  CommandResult result;
  result.err = err;
  command.Finish(result);
  core.Record(result);
  return result;
}

}  // namespace

void HostCore::Record(const CommandResult& result) {
  std::lock_guard lock(mu);
  problems.insert(problems.end(), result.problems.begin(), result.problems.end());
}

void HostCore::AddProblems(const std::vector<std::string>& more) {
  std::lock_guard lock(mu);
  problems.insert(problems.end(), more.begin(), more.end());
}

std::unique_ptr<Host> Host::Load(const std::string& path, std::string& error, HostOptions options) {
  std::shared_ptr<Module> module = Module::Load(path, error);
  if (!module)
    return nullptr;
  // The entry pointers are read from the module before it is moved into the core. From then on the
  // core's shared pointer keeps their code loaded.
  auto host = std::make_unique<Host>(module->entries().main, module->entries().plugin_data,
                                     std::move(options));
  host->core_->module = std::move(module);
  return host;
}

Host::Host(PF_MainEntryPtr main, PF_PluginDataEntryFunction2Ptr plugin_data, HostOptions options)
    : core_(std::make_unique<HostCore>()), frame_(std::make_unique<FrameState>()) {
  core_->entries = EntryPoints{main, plugin_data};
  core_->options = std::move(options);
}

Host::~Host() {
  // The host's own frame ends with the host; the module stays loaded until
  // the pre-render data's deletion callback, if any, has run.
  simhost::EndFrame(*core_, *frame_);
}

CommandInputs& Host::inputs() {
  return core_->settings.inputs;
}
Scene& Host::scene() {
  return core_->settings.scene;
}
RenderOverrides& Host::overrides() {
  return core_->settings.overrides;
}
FaultPlan& Host::faults() {
  return core_->faults;
}
HostOptions& Host::options() {
  return core_->options;
}

CommandResult Host::Register() {
  Command command(*core_, "Register", REGISTRATION, core_->settings.inputs, nullptr);
  return Finish(*core_, command, command.CallRegistration());
}

std::vector<Registration> Host::registrations() const {
  std::lock_guard lock(core_->mu);
  return core_->registrations;
}

CommandResult Host::About(const std::string& prior_message) {
  Command command(*core_, "About", PF_Cmd_ABOUT, core_->settings.inputs, nullptr);
  char* msg = command.out_data().return_msg;
  constexpr std::size_t SIZE = sizeof command.out_data().return_msg;
  // 256 characters or more fill all 256 bytes, with no zero byte among them.
  const std::size_t length = std::min(prior_message.size(), SIZE);
  std::memcpy(msg, prior_message.data(), length);
  // A message of 10 characters gets its zero at index 10. At full length there is no room for one,
  // and the index would lie past the array.
  if (length < SIZE)
    msg[length] = '\0';
  return Finish(*core_, command, command.CallMainEntry(nullptr));
}

CommandResult Host::GlobalSetup(A_long prior_out_flags, A_long prior_out_flags2) {
  Command command(*core_, "GlobalSetup", PF_Cmd_GLOBAL_SETUP, core_->settings.inputs, nullptr);
  // Put in before the call, so the effect starts from these flags and any it leaves alone are
  // still there afterwards.
  command.out_data().out_flags = prior_out_flags;
  command.out_data().out_flags2 = prior_out_flags2;
  return Finish(*core_, command, command.CallMainEntry(nullptr));
}

CommandResult Host::ParamsSetup() {
  {
    // A repeated setup starts from an empty store, and the parameters count as set up again only
    // once the effect has succeeded. The block gives the mutex back before the effect runs: it is
    // not recursive, so a callback locking it on this thread would hang.
    std::lock_guard lock(core_->mu);
    core_->params.Reset();
    core_->params_set_up = false;
  }
  Command command(*core_, "ParamsSetup", PF_Cmd_PARAMS_SETUP, core_->settings.inputs, nullptr);
  const PF_Err err = command.CallMainEntry(nullptr);
  PF_ParamIndex declared;
  {
    std::lock_guard lock(core_->mu);
    declared = core_->params.size();
    core_->params_set_up = err == PF_Err_NONE;
  }
  // The input layer counts too: with three parameters added after it, num_params must be 4. After
  // a failed setup the counts are not compared. The problem has to be noted before Finish collects
  // the result.
  if (err == PF_Err_NONE && command.out_data().num_params != declared) {
    command.Problem("num_params is " + std::to_string(command.out_data().num_params) + ", but " +
                    std::to_string(declared) +
                    " parameters are declared (the input layer included)");
  }
  return Finish(*core_, command, err);
}

CommandResult Host::UserChangedParam(PF_ParamIndex index, std::optional<int32_t> new_value) {
  // Stored before the command is built, so the effect is told of a change already made.
  if (new_value)
    SetParamValue(index, *new_value);
  Command command(*core_, "UserChangedParam", PF_Cmd_USER_CHANGED_PARAM, core_->settings.inputs,
                  nullptr);
  PF_UserChangedParamExtra extra{};
  extra.param_index = index;
  command.Guard("PF_UserChangedParamExtra", &extra, sizeof extra);
  return Finish(*core_, command, command.CallMainEntry(&extra));
}

CommandResult Host::UpdateParamsUi() {
  Command command(*core_, "UpdateParamsUi", PF_Cmd_UPDATE_PARAMS_UI, core_->settings.inputs,
                  nullptr);
  return Finish(*core_, command, command.CallMainEntry(nullptr));
}

CommandResult Host::Send(PF_Cmd selector) {
  // The name shows the selector as unsigned, so -1 reads Send(4294967295).
  Command command(*core_, "Send(" + std::to_string(static_cast<uint32_t>(selector)) + ")", selector,
                  core_->settings.inputs, nullptr);
  std::memset(&command.out_data(), UNWRITTEN_BYTE, sizeof(PF_OutData));
  // The fill leaves no zero byte in the message. This one makes sure that reading it as a C string
  // stops inside the array.
  command.out_data().return_msg[sizeof command.out_data().return_msg - 1] = '\0';
  return Finish(*core_, command, command.CallMainEntry(nullptr));
}

PreRenderResult Host::SmartPreRender(const PF_LRect& request) {
  // Copied again for each pre-render and each render, so a setting changed between the two reaches
  // the render. A Frame keeps the copy it was made with.
  frame_->settings = core_->settings;
  return RunPreRender(*core_, *frame_, request);
}

RenderResult Host::SmartRender() {
  frame_->settings = core_->settings;
  return RunRender(*core_, *frame_);
}

std::vector<std::string> Host::EndFrame() {
  return simhost::EndFrame(*core_, *frame_);
}

Frame Host::NewFrame() {
  // The frame gets its own copy of the settings but just a pointer to the core, so it must not
  // outlive this host.
  return Frame(*core_, core_->settings);
}

PF_ParamIndex Host::ParamCount() const {
  std::lock_guard lock(core_->mu);
  return core_->params.size();
}

PF_ParamDef Host::Param(PF_ParamIndex index) const {
  std::lock_guard lock(core_->mu);
  // Both a negative index and one equal to the count give an empty definition instead of reaching
  // at().
  if (index < 0 || index >= core_->params.size())
    return PF_ParamDef{};
  return core_->params.at(index).def;
}

std::vector<std::string> Host::PopupEntries(PF_ParamIndex index) const {
  std::lock_guard lock(core_->mu);
  return core_->params.PopupEntries(index);
}

std::string Host::CheckboxLabel(PF_ParamIndex index) const {
  std::lock_guard lock(core_->mu);
  if (index < 0 || index >= core_->params.size())
    return {};
  return core_->params.at(index).label;
}

bool Host::SetParamValue(PF_ParamIndex index, int32_t value) {
  std::lock_guard lock(core_->mu);
  return core_->params.SetValue(index, value);
}

std::vector<std::string> Host::Problems() const {
  std::lock_guard lock(core_->mu);
  return core_->problems;
}

void Host::ClearProblems() {
  std::lock_guard lock(core_->mu);
  core_->problems.clear();
}

std::size_t Host::LiveHandles() const {
  // Needs no lock here, since the handle table has a mutex of its own.
  return core_->handles.LiveCount();
}

Frame::Frame(HostCore& core, const FrameSettings& settings)
    : core_(&core), state_(std::make_unique<FrameState>()) {
  state_->settings = settings;
}

// The moved-from frame is left with a null state, which the destructor tests before ending it.
Frame::Frame(Frame&& other) noexcept = default;

Frame::~Frame() {
  if (state_)
    simhost::EndFrame(*core_, *state_);
}

FrameSettings& Frame::settings() {
  return state_->settings;
}
PreRenderResult Frame::PreRender(const PF_LRect& request) {
  return RunPreRender(*core_, *state_, request);
}
RenderResult Frame::Render() {
  return RunRender(*core_, *state_);
}
// The destructor ends the frame once more after this, so EndFrame must accept a frame that has
// already ended.
std::vector<std::string> Frame::End() {
  return simhost::EndFrame(*core_, *state_);
}

}  // namespace simhost
