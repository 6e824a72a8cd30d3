// The registration callback (PF_PluginDataCB2): the host keeps all ten
// arguments of every call in HostCore::registrations.
#pragma once

#include "HostApi.h"
#include "simhost/core/CommandLog.h"
#include "simhost/core/HostCore.h"

namespace simhost {

class RegistrationService {
 public:
  // `opaque`: the pointer the host passed to PluginDataEntryFunction2, which
  // must come back as in_ptr.
  RegistrationService(CommandLog& log, HostCore& core, PF_PluginDataPtr opaque);

  PF_Err Register(PF_PluginDataPtr in_ptr, const A_u_char* name, const A_u_char* match_name,
                  const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                  A_long major, A_long minor, A_long reserved_info, const A_u_char* support_url);

 private:
  CommandLog& log_;
  HostCore& core_;
  PF_PluginDataPtr opaque_;
};

}  // namespace simhost
