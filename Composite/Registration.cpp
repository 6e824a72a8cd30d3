#include "Composite/Registration.h"

namespace kx {

PF_Err PluginDataEntryFunction2(PF_PluginDataPtr, PF_PluginDataCB2, SPBasicSuite*, const char*,
                                const char*) {
  return PF_Err_NONE;
}

}  // namespace kx
