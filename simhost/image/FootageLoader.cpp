// Loads the footage module (FootageModule.h) once: where `cmake --install`
// puts it, relative to the running program (KX_INSTALLED_FOOTAGE), else
// where the build made it (KX_FOOTAGE_MODULE), for the programs and tests
// of the build tree.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "simhost/image/FootageModule.h"

namespace simhost::image {
namespace {

std::filesystem::path Installed() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return {};
  const std::filesystem::path module = self.parent_path() / KX_INSTALLED_FOOTAGE;
  return std::filesystem::is_regular_file(module, error) ? module : std::filesystem::path();
}

std::string ModulePath() {
  const std::filesystem::path installed = Installed();
  return installed.empty() ? KX_FOOTAGE_MODULE : installed.string();
}

}  // namespace

const KxFootageApi* FootageApi(std::string& error) {
  struct Loaded {
    const KxFootageApi* api = nullptr;
    std::string error;
  };
  static const Loaded loaded = [] {
    Loaded l;
    const std::string path = ModulePath();
    // The module stays loaded for the process: its codecs may run on any thread.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      l.error = "cannot load the OpenImageIO module " + path + ": " + (why ? why : "");
      return l;
    }
    auto entry = reinterpret_cast<KxFootageEntry>(dlsym(module, "kx_footage_api"));
    l.api = entry ? entry() : nullptr;
    if (!l.api)
      l.error = "the OpenImageIO module " + path + " lacks its entry";
    return l;
  }();
  error = loaded.error;
  return loaded.api;
}

bool FootageModuleLoaded() {
  // RTLD_NOLOAD finds the module only where it is loaded, and then holds
  // it once more: that hold is given back at once.
  void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (module)
    dlclose(module);
  return module != nullptr;
}

}  // namespace simhost::image
