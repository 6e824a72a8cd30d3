// What the effect told the host's registration callback: all ten arguments.
#pragma once

#include <string>

#include "HostApi.h"

namespace simhost {

struct Registration {
  PF_PluginDataPtr in_ptr = nullptr;
  bool in_ptr_matches = false;  // the opaque pointer came back unchanged
  std::string name;
  std::string match_name;
  std::string category;
  std::string entry_point_name;
  A_long kind = 0;
  A_long api_version_major = 0;
  A_long api_version_minor = 0;
  A_long reserved_info = 0;
  std::string support_url;
};

}  // namespace simhost
