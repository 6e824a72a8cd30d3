#include "Composite/Entry.h"

namespace kx {

PF_Err MainEntry(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*) {
  return PF_Err_NONE;
}

}  // namespace kx
