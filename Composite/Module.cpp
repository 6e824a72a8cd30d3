// The module's only exports, under the plain names the host looks up. They
// forward to the effect library, which the tests link directly.
#include "Composite/Entry.h"
#include "Composite/Export.h"
#include "Composite/Registration.h"

extern "C" KX_EXPORT PF_Err MainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                      PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  return kx::MainEntry(cmd, in_data, out_data, params, output, extra);
}

extern "C" KX_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr,
                                                     PF_PluginDataCB2 inPluginDataCallBackPtr,
                                                     SPBasicSuite* inSPBasicSuitePtr,
                                                     const char* inHostName,
                                                     const char* inHostVersion) {
  return kx::PluginDataEntryFunction2(inPtr, inPluginDataCallBackPtr, inSPBasicSuitePtr, inHostName,
                                      inHostVersion);
}
