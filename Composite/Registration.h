// Registration with the host, the global-setup reply and the About text.
#pragma once

#include "HostApi.h"

namespace kx {

// Calls the host's registration callback once with the effect's identity and
// returns its result unchanged; an exception the callback throws becomes a
// code as in MainEntry.
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                const char* inHostVersion);

// Writes the effect version and ORs the capability flags into what the host set.
PF_Err GlobalSetup(PF_OutData* out_data);

// Writes the About text, followed by what return_msg already held, cut to
// 255 characters.
PF_Err About(const PF_InData* in_data, PF_OutData* out_data);

}  // namespace kx
