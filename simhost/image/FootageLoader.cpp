// Loads the footage module (FootageModule.h) once, from where the build put
// it (KX_FOOTAGE_MODULE).
#include <dlfcn.h>

#include <mutex>

#include "simhost/image/FootageModule.h"

namespace simhost::image {

const KxFootageApi* FootageApi(std::string& error) {
  struct Loaded {
    const KxFootageApi* api = nullptr;
    std::string error;
  };
  static const Loaded loaded = [] {
    Loaded l;
    void* module = dlopen(KX_FOOTAGE_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      l.error = std::string("cannot load the OpenImageIO module ") + KX_FOOTAGE_MODULE + ": " +
                (why ? why : "");
      return l;
    }
    // The module stays loaded for the process: its codecs may run on any thread.
    auto entry = reinterpret_cast<KxFootageEntry>(dlsym(module, "kx_footage_api"));
    l.api = entry ? entry() : nullptr;
    if (!l.api)
      l.error = std::string("the OpenImageIO module ") + KX_FOOTAGE_MODULE + " lacks its entry";
    return l;
  }();
  error = loaded.error;
  return loaded.api;
}

}  // namespace simhost::image
