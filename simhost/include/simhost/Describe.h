// Readable names for the host's values, shared by the journal and the CLI.
#pragma once

#include <string>

#include "HostApi.h"

namespace simhost {

std::string FourCcText(uint32_t value);              // 'eFKT': most significant byte first
std::string PixelFormatText(PF_PixelFormat format);  // ARGB32, ARGB64, ARGB128, INVALID or hex
std::string VersionText(A_u_long version);           // 2.0.0 release build 0
std::string OutFlagsText(A_long flags);  // USE_OUTPUT_EXTENT | ... (unknown bits in hex)
std::string OutFlags2Text(A_long flags);
std::string ParamTypeText(PF_ParamType type);  // layer, fixed slider, popup, ...
std::string ErrText(
    PF_Err err);  // 516 PF_Err_BAD_CALLBACK_PARAM (a callback was given a bad parameter)

}  // namespace simhost
