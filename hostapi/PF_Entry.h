// The module's two exports and the registration callback they use.
#pragma once

#include "PF_Params.h"
#include "PF_Records.h"
#include "PF_Suites.h"
#include "PF_Types.h"

extern "C" {

using PF_PluginDataCB2 = PF_Err (*)(PF_PluginDataPtr inPtr, const A_u_char* name,
                                    const A_u_char* match_name, const A_u_char* category,
                                    const A_u_char* entry_point_name, A_long kind,
                                    A_long api_version_major, A_long api_version_minor,
                                    A_long reserved_info, const A_u_char* support_url);

using PF_PluginDataEntryFunction2Ptr = PF_Err (*)(PF_PluginDataPtr inPtr,
                                                  PF_PluginDataCB2 inPluginDataCallBackPtr,
                                                  SPBasicSuite* inSPBasicSuitePtr,
                                                  const char* inHostName,
                                                  const char* inHostVersion);

using PF_MainEntryPtr = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                   PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"
