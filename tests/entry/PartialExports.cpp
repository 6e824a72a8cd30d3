// Modules that load but lack entry points: built once per combination of
// KX_EXPORT_MAIN_ENTRY and KX_EXPORT_REGISTRATION.
#include "Composite/Export.h"
#include "HostApi.h"

#if defined(KX_EXPORT_MAIN_ENTRY)
extern "C" KX_EXPORT PF_Err MainEntry(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*,
                                      void*) {
  return PF_Err_NONE;
}
#endif

#if defined(KX_EXPORT_REGISTRATION)
extern "C" KX_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr, PF_PluginDataCB2,
                                                     SPBasicSuite*, const char*, const char*) {
  return PF_Err_NONE;
}
#endif

extern "C" KX_EXPORT int SomethingElse() {
  return 0;
}
