/*
 * Keeps the parameters an effect declares and checks each declaration on the way in. Index 0 is
 * the host's input layer, put there by Reset, and declared parameters follow from index 1. Add
 * copies a definition together with its menu or label text, UpdateUi and SetValue change single
 * fields of it, and Array makes the copies a command works on. The value sits in a union, so
 * SetDefValue and DefValue choose the member by param_type. Nothing here locks, so callers that
 * share a store must do so.
 */
#include "simhost/core/Params.h"

#include <cstring>

namespace simhost {
namespace {

// The search is limited to the buffer; running strlen on an unterminated name would read past it.
bool NameTerminated(const PF_ParamDef& def) {
  return std::memchr(def.name, 0, sizeof def.name) != nullptr;
}

bool KnownType(PF_ParamType type) {
  return type >= PF_Param_LAYER && type <= PF_Param_POPUP;
}

}  // namespace

// Returns false and writes nothing for a type without a simple value, such as a layer, since
// writing to the wrong union member would damage its other data.
bool SetDefValue(PF_ParamDef& def, int32_t value) {
  switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
      def.u.fd.value = value;
      return true;
    case PF_Param_POPUP:
      def.u.pd.value = value;
      return true;
    case PF_Param_CHECKBOX:
      def.u.bd.value = value;
      return true;
    default:
      return false;
  }
}

// On false `*value` is left as it was, so callers either test the result or set a start value.
bool DefValue(const PF_ParamDef& def, int32_t* value) {
  switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
      *value = def.u.fd.value;
      return true;
    case PF_Param_POPUP:
      *value = def.u.pd.value;
      return true;
    case PF_Param_CHECKBOX:
      *value = def.u.bd.value;
      return true;
    default:
      return false;
  }
}

// Yields one entry more than there are bars: "A|B|C" gives three, "A|" gives "A" and an empty
// entry, and empty text gives one empty entry.
std::vector<std::string> SplitMenu(const std::string& menu) {
  std::vector<std::string> entries;
  std::string::size_type start = 0;
  while (true) {
    auto bar = menu.find('|', start);
    entries.push_back(
        menu.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos)
      break;
    // After a bar at the very end, `start` equals the length, which substr accepts and answers
    // with an empty string.
    start = bar + 1;
  }
  return entries;
}

ParamStore::ParamStore() {
  Reset();
}

void ParamStore::Reset() {
  params_.clear();
  HostParam input;
  input.def.param_type = PF_Param_LAYER;
  params_.push_back(input);
}

// Tests are ordered so that the null check precedes every use of `def`, and nothing is stored
// until the fatal ones have passed; a refused declaration leaves the store as it was.
PF_Err ParamStore::Add(PF_ParamIndex index, const PF_ParamDef* def,
                       std::vector<std::string>& problems) {
  if (!def) {
    problems.push_back("add_param with a null definition");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // The next free index is accepted as well as -1, since both append: with the input layer and two
  // parameters stored, that is 3.
  if (index != -1 && index != size()) {
    problems.push_back("add_param at index " + std::to_string(index) +
                       " (only -1, append, is allowed)");
    return PF_Err_INVALID_INDEX;
  }
  if (!KnownType(def->param_type)) {
    problems.push_back("add_param of unknown type " + std::to_string(def->param_type));
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
  }
  if (!NameTerminated(*def)) {
    problems.push_back("add_param: name has no zero byte within its 32 bytes");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  for (const HostParam& p : params_) {
    // The input layer is skipped because its id was not declared by the effect and may coincide
    // with one that is.
    if (&p != &params_.front() && p.def.uu.id == def->uu.id) {
      problems.push_back("add_param: id " + std::to_string(def->uu.id) + " declared twice");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
  }
  HostParam param;
  param.def = *def;
  PF_ParamDef& kept = param.def;
  if (kept.param_type == PF_Param_POPUP) {
    if (!kept.u.pd.u.namesptr) {
      problems.push_back("add_param: popup without menu text");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The text is copied because the effect's own buffer need not outlive the call.
    param.menu = kept.u.pd.u.namesptr;
    const auto entries = static_cast<A_short>(SplitMenu(param.menu).size());
    // This and the default check record a problem but still add the parameter. Menu "A|B|C" with 2
    // declared choices and default 3 gives both: 3 entries against 2, and 3 outside 1..2. Popup
    // choices count from 1.
    if (entries != kept.u.pd.num_choices) {
      problems.push_back("add_param: popup declares " + std::to_string(kept.u.pd.num_choices) +
                         " choices, its menu has " + std::to_string(entries));
    }
    if (kept.u.pd.dephault < 1 || kept.u.pd.dephault > kept.u.pd.num_choices) {
      problems.push_back("add_param: popup default " + std::to_string(kept.u.pd.dephault) +
                         " outside 1.." + std::to_string(kept.u.pd.num_choices));
    }
    // The starting value comes from the default, whatever the effect left in the value field; the
    // checkbox and slider branches do the same.
    kept.u.pd.value = kept.u.pd.dephault;
  } else if (kept.param_type == PF_Param_CHECKBOX) {
    if (kept.u.bd.u.nameptr)
      param.label = kept.u.bd.u.nameptr;
    kept.u.bd.value = kept.u.bd.dephault;
  } else if (kept.param_type == PF_Param_FIX_SLIDER) {
    kept.u.fd.value = kept.u.fd.dephault;
  }
  // The text pointers are set after the move, not before: a short string can keep its characters
  // inside the string object, so its c_str() changes when the object moves.
  HostParam& stored = params_.emplace_back(std::move(param));
  if (stored.def.param_type == PF_Param_POPUP)
    stored.def.u.pd.u.namesptr = stored.menu.c_str();
  if (stored.def.param_type == PF_Param_CHECKBOX && stored.def.u.bd.u.nameptr) {
    stored.def.u.bd.u.nameptr = stored.label.c_str();
  }
  return PF_Err_NONE;
}

// Takes over ui_flags and nothing else. Differences in the other compared fields are reported
// through `other_fields_differ`, which is cleared first so that it is also defined when the call
// is refused.
PF_Err ParamStore::UpdateUi(PF_ParamIndex index, const PF_ParamDef* def,
                            std::vector<std::string>& problems, bool* other_fields_differ) {
  *other_fields_differ = false;
  // Starts at 1, so the input layer cannot be changed this way.
  if (index < 1 || index >= size()) {
    problems.push_back("PF_UpdateParamUI for index " + std::to_string(index) +
                       ", not a declared parameter");
    return PF_Err_INVALID_INDEX;
  }
  if (!def) {
    problems.push_back("PF_UpdateParamUI with a null definition");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  PF_ParamDef& kept = params_[static_cast<std::size_t>(index)].def;
  if (def->param_type != kept.param_type) {
    problems.push_back("PF_UpdateParamUI for index " + std::to_string(index) +
                       " with a definition of type " + std::to_string(def->param_type) +
                       ", declared as " + std::to_string(kept.param_type));
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  int32_t given = 0;
  int32_t held = 0;
  // The types are equal by now, so both calls read the same union member; for a layer the value is
  // left out of the comparison. Names are compared over the whole buffer, so bytes after the zero
  // byte count too.
  const bool has_value = DefValue(*def, &given) && DefValue(kept, &held);
  *other_fields_differ = def->uu.id != kept.uu.id || def->flags != kept.flags ||
                         def->ui_width != kept.ui_width || def->ui_height != kept.ui_height ||
                         std::memcmp(def->name, kept.name, sizeof kept.name) != 0 ||
                         (has_value && given != held);
  kept.ui_flags = def->ui_flags;
  return PF_Err_NONE;
}

// False for the input layer, for an index out of range and for a parameter whose type has no
// simple value.
bool ParamStore::SetValue(PF_ParamIndex index, int32_t value) {
  if (index < 1 || index >= size())
    return false;
  return SetDefValue(params_[static_cast<std::size_t>(index)].def, value);
}

bool ParamStore::IsLayer(PF_ParamIndex index) const {
  return index >= 0 && index < size() && at(index).def.param_type == PF_Param_LAYER;
}

// Puts the given values into the copies and leaves the kept definitions alone. Entries for index 0
// or an unknown index are skipped without a report. The copies still point at the store's menu and
// label text, so they depend on the store keeping it.
std::vector<PF_ParamDef> ParamStore::Array(const std::map<PF_ParamIndex, int32_t>& values) const {
  std::vector<PF_ParamDef> defs;
  for (const HostParam& p : params_)
    defs.push_back(p.def);
  for (const auto& [index, value] : values) {
    if (index >= 1 && index < size())
      SetDefValue(defs[static_cast<std::size_t>(index)], value);
  }
  return defs;
}

// An empty result means that the index is not a popup; a popup with empty menu text still gives
// one empty entry.
std::vector<std::string> ParamStore::PopupEntries(PF_ParamIndex index) const {
  if (index < 0 || index >= size() || at(index).def.param_type != PF_Param_POPUP)
    return {};
  return SplitMenu(at(index).menu);
}

}  // namespace simhost
