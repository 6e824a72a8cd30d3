// Registration, parameters, the parameter UI and the host's sprintf.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "simhost/core/Command.h"

namespace simhost {
namespace {

// Turns a null pointer into an empty string, since building a std::string from null is undefined.
std::string Text(const A_u_char* text) {
  return text ? reinterpret_cast<const char*>(text) : "";
}
std::string Quoted(const A_u_char* text) {
  return QuotedText(reinterpret_cast<const char*>(text));
}

}  // namespace

// Journals the call first and stores the registration only if no fault was injected. A foreign
// in_ptr is reported but does not fail the call: the registration is kept, with its second field
// false.
PF_Err Command::Register(PF_PluginDataPtr in_ptr, const A_u_char* name, const A_u_char* match_name,
                         const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                         A_long major, A_long minor, A_long reserved_info,
                         const A_u_char* support_url) {
  auto fault = Enter({"PF_PluginDataCB2",
                      {{"name", Quoted(name)},
                       {"match_name", Quoted(match_name)},
                       {"category", Quoted(category)},
                       {"entry_point", Quoted(entry_point_name)},
                       {"kind", HexText(static_cast<uint32_t>(kind))},
                       {"api", std::to_string(major) + "." + std::to_string(minor)},
                       {"reserved_info", std::to_string(reserved_info)},
                       {"support_url", Quoted(support_url)}}},
                     true, false);
  if (fault)
    return fault->code;
  if (in_ptr != effect_ref())
    Problem("registration callback with an opaque pointer that is not the host's");
  // Filled by position, so the order must follow the fields of Registration.
  Registration r{in_ptr,
                 in_ptr == effect_ref(),
                 Text(name),
                 Text(match_name),
                 Text(category),
                 Text(entry_point_name),
                 kind,
                 major,
                 minor,
                 reserved_info,
                 Text(support_url)};
  std::lock_guard lock(core_.mu);
  core_.registrations.push_back(std::move(r));
  return PF_Err_NONE;
}

// Journals the call before judging it, so a call made under the wrong selector still shows up. A
// null def is journaled with its index alone and passed on to core_.params.Add.
PF_Err Command::AddParam(PF_ParamIndex index, PF_ParamDef* def) {
  simhost::Call call{"add_param", {{"index", std::to_string(index)}}};
  if (def) {
    call.args.push_back({"type", std::to_string(def->param_type)});
    call.args.push_back({"id", std::to_string(def->uu.id)});
    // strnlen stops at the end of the array, so a name that fills it without a terminator is not
    // read past its end.
    const std::string name(def->name, strnlen(def->name, sizeof def->name));
    call.args.push_back({"name", QuotedText(name.c_str())});
  }
  if (auto fault = Enter(std::move(call), true, false))
    return fault->code;
  if (selector_ != PF_Cmd_PARAMS_SETUP) {
    Problem("add_param outside parameter setup");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  std::vector<std::string> problems;
  PF_Err err;
  {
    std::lock_guard lock(core_.mu);
    // Add collects its findings in a local list under core_.mu; they go to Problem only after the
    // lock is released.
    err = core_.params.Add(index, def, problems);
  }
  for (std::string& p : problems)
    Problem(std::move(p));
  return err;
}

PF_Err Command::CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                              PF_ParamDef* param) {
  auto fault = Enter({"checkout_param",
                      {{"index", std::to_string(index)},
                       {"time", std::to_string(time)},
                       {"step", std::to_string(step)},
                       {"scale", std::to_string(scale)}}},
                     true, false);
  if (fault)
    return fault->code;
  // With 3 definitions, 0 to 2 pass and 3 is refused. The same index later reads params_before_
  // unless that is empty, so the two lists must match in length.
  if (index < 0 || static_cast<std::size_t>(index) >= param_defs_.size()) {
    Problem("checkout_param of index " + std::to_string(index) + ", not a parameter");
    return PF_Err_INVALID_INDEX;
  }
  if (!param) {
    Problem("checkout_param with a null definition");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // The value at the command's time: these parameters do not vary over time here.
  *param = params_before_.empty() ? param_defs_[static_cast<std::size_t>(index)]
                                  : params_before_[static_cast<std::size_t>(index)];
  // Each checkout adds a loan, so a parameter checked out twice needs two checkins.
  param_loans_.push_back({index, param->uu.id});
  int32_t value = 0;
  if (DefValue(*param, &value))
    Last().result = "value=" + std::to_string(value);
  return PF_Err_NONE;
}

PF_Err Command::CheckinParam(PF_ParamDef* param) {
  // An index of -1 means no loan was found; it gives the "?" in the journal and the error at the
  // end.
  ParamLoan loan{-1, 0};
  auto it = param_loans_.end();
  if (param) {
    // Matches by id and type, not by address, so the effect may hand back a copy of the
    // definition. A loan's index was range-checked at checkout.
    it = std::find_if(param_loans_.begin(), param_loans_.end(), [&](const ParamLoan& l) {
      return l.id == param->uu.id &&
             param_defs_[static_cast<std::size_t>(l.index)].param_type == param->param_type;
    });
    if (it != param_loans_.end())
      loan = *it;
  }
  // Taken back even when the call fails or throws: the ledger shows what the effect did.
  if (it != param_loans_.end())
    param_loans_.erase(it);
  auto fault =
      Enter({"checkin_param", {{"index", loan.index < 0 ? "?" : std::to_string(loan.index)}}}, true,
            false);
  if (fault)
    return fault->code;
  if (loan.index < 0) {
    Problem(param ? "checkin_param of a definition that is not checked out"
                  : "checkin_param with a null definition");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  return PF_Err_NONE;
}

// The comparison in `differ` reaches the journal only when the call succeeds. Unlike AddParam,
// there is no selector check here.
PF_Err Command::UpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def) {
  simhost::Call call{"PF_UpdateParamUI", {{"index", std::to_string(index)}}};
  if (def)
    call.args.push_back({"ui_flags", HexText(static_cast<uint32_t>(def->ui_flags))});
  if (auto fault = Enter(std::move(call), true, false))
    return fault->code;
  std::vector<std::string> problems;
  bool differ = false;
  PF_Err err;
  {
    std::lock_guard lock(core_.mu);
    err = core_.params.UpdateUi(index, def, problems, &differ);
  }
  for (std::string& p : problems)
    Problem(std::move(p));
  if (err == PF_Err_NONE)
    Last().result = differ ? "other fields differ from the host's" : "other fields as the host's";
  return err;
}

// Formats in two passes, one to measure and one to write. Returns the full text length without the
// terminator, or -1 on an injected fault, whatever its code, or on bad input.
A_long Command::Sprintf(A_char* buffer, const A_char* format, va_list args) {
  if (auto fault = Enter({"sprintf", {{"format", QuotedText(format)}}}, true, false))
    return -1;
  if (!buffer || !format) {
    Problem("sprintf with a null buffer or format");
    return -1;
  }
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the write.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    Problem("sprintf with a format it cannot use");
    return -1;
  }
  // The host's sprintf takes no length. Into return_msg the host knows the
  // room; it reports a longer text and writes only what fits.
  const char* msg = block_.out.return_msg;
  // True for any position inside return_msg, so text appended to an earlier message is bounded
  // too. With 256 bytes and buffer at offset 200, room is 56: a text of 60 characters is reported
  // and cut to 55 plus the terminator, yet 60 is still returned.
  const bool into_msg = buffer >= msg && buffer < msg + sizeof block_.out.return_msg;
  if (into_msg) {
    const auto room = static_cast<std::size_t>(msg + sizeof block_.out.return_msg - buffer);
    if (static_cast<std::size_t>(length) + 1 > room) {
      Problem("sprintf of " + std::to_string(length) +
              " characters into return_msg, which has room for " + std::to_string(room - 1) +
              ": a write past its 256 bytes");
    }
    std::vsnprintf(buffer, room, format, args);
  } else {
    std::vsprintf(buffer, format, args);
  }
  Last().result = "length=" + std::to_string(length);
  return length;
}

}  // namespace simhost
