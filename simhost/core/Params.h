// The parameter definitions the host keeps, as add_param declared them.
// The host copies each definition and the texts it points to (popup menu,
// checkbox label) and points its own copy at those texts, so nothing of
// the effect's memory is kept. Position 0 is the input layer, which the
// host supplies. Not thread-safe: HostCore's mutex guards it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "HostApi.h"

namespace simhost {

struct HostParam {
  PF_ParamDef def{};
  std::string menu;   // popup: the '|'-separated entries
  std::string label;  // checkbox: the text beside the box
};

class ParamStore {
 public:
  ParamStore();
  void Reset();  // only the input layer left
  // Appends a copy of `def`; problems describe misuse (the result is then
  // non-zero and nothing is added).
  PF_Err Add(PF_ParamIndex index, const PF_ParamDef* def, std::vector<std::string>& problems);
  // Applies ui_flags of `def` to the definition at `index`.
  PF_Err UpdateUi(PF_ParamIndex index, const PF_ParamDef* def, std::vector<std::string>& problems,
                  bool* other_fields_differ);
  bool SetValue(PF_ParamIndex index, int32_t value);

  PF_ParamIndex size() const { return static_cast<PF_ParamIndex>(params_.size()); }
  const HostParam& at(PF_ParamIndex index) const {
    return params_[static_cast<std::size_t>(index)];
  }
  bool IsLayer(PF_ParamIndex index) const;
  // The definitions for a command's parameter array, with `values` taking
  // the place of the kept values. Pointers inside them point into this store.
  std::vector<PF_ParamDef> Array(const std::map<PF_ParamIndex, int32_t>& values) const;
  std::vector<std::string> PopupEntries(PF_ParamIndex index) const;

 private:
  std::deque<HostParam> params_;  // deque: texts keep their addresses as params are added
};

// The value field of a definition by its type; false for types without one.
bool SetDefValue(PF_ParamDef& def, int32_t value);
bool DefValue(const PF_ParamDef& def, int32_t* value);
std::vector<std::string> SplitMenu(const std::string& menu);

}  // namespace simhost
