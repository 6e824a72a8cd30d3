/*
 * Turns a path into a loaded module whose two entry points are known to be there, on Windows and
 * on systems with dlopen. Load runs one way through its steps: the header check on the file, the
 * absolute path, the system's loader, then the two lookups; the first step that fails fills
 * `error` and returns null. The platform helpers share one shape, an untyped handle in and out, so
 * Load and the destructor need no platform code. Until a Module exists Load must close the handle
 * itself; afterwards the destructor does.
 */
#include "simhost/core/Module.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "simhost/ModuleFile.h"

namespace simhost {
namespace {

#if defined(_WIN32)
// Must run straight after the failed call, before another system call replaces the thread's last
// error. The text ends in a line break, which is cut off so that `error` stays one line.
std::string LastSystemError() {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  return message;
}
// The module's own folder is searched for the libraries it needs.
void* OpenLibrary(const std::filesystem::path& path, std::string& error) {
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    error = LastSystemError();
  return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) {
  FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* OpenLibrary(const std::filesystem::path& path, std::string& error) {
  // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at the first
  // call into the effect. RTLD_LOCAL keeps the module's symbols from satisfying references in
  // libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, and a std::string must not be built from a null pointer.
    const char* text = dlerror();
    error = text ? text : "dlopen failed";
  }
  return handle;
}
void* FindSymbol(void* handle, const char* name) {
  return dlsym(handle, name);
}
void CloseLibrary(void* handle) {
  dlclose(handle);
}
#endif

// A missing export stays null through the cast, which is what Load tests for.
template <typename Fn>
Fn SymbolAs(void* handle, const char* name) {
  return reinterpret_cast<Fn>(FindSymbol(handle, name));
}

}  // namespace

std::shared_ptr<Module> Module::Load(const std::string& path, std::string& error) {
  if (const std::string problem = ModuleFileProblem(path); !problem.empty()) {
    error = path + ": " + problem;
    return nullptr;
  }
  // An absolute path, so that the system loads this file and does not
  // search its library path for the name.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return nullptr;
  }
  std::string cause;
  void* handle = OpenLibrary(absolute, cause);
  if (!handle) {
    error = path + ": not a loadable module (" + cause + ")";
    return nullptr;
  }
  EntryPoints entries{SymbolAs<PF_MainEntryPtr>(handle, "MainEntry"),
                      SymbolAs<PF_PluginDataEntryFunction2Ptr>(handle, "PluginDataEntryFunction2")};
  if (!entries.main || !entries.plugin_data) {
    error = path + ": module does not export " +
            (entries.main          ? "PluginDataEntryFunction2"
             : entries.plugin_data ? "MainEntry"
                                   : "MainEntry and PluginDataEntryFunction2");
    // No Module owns the handle yet, so returning without this would leave the library loaded.
    CloseLibrary(handle);
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<Module>(new Module(handle, path, entries));
}

Module::Module(void* handle, std::string path, EntryPoints entries)
    : handle_(handle), path_(std::move(path)), entries_(entries) {}

// The pointers in entries_ point into the library and dangle from here on; a caller has to hold
// its shared_ptr for as long as it uses them.
Module::~Module() {
  CloseLibrary(handle_);
}

}  // namespace simhost
