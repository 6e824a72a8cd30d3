// Loading an effect module from a path and finding its two exports.
#pragma once

#include <memory>
#include <string>

#include "HostApi.h"

namespace simhost {

struct EntryPoints {
  PF_MainEntryPtr main = nullptr;
  PF_PluginDataEntryFunction2Ptr plugin_data = nullptr;
};

// A loaded module; unloaded when the last owner lets go.
class Module {
 public:
  // Null with `error` set (one line naming the path and the cause) for a
  // missing file, a file that is not a loadable module (ModuleFileProblem
  // checks it before the system maps it), or one without both MainEntry and
  // PluginDataEntryFunction2. The file is loaded by its absolute path.
  static std::shared_ptr<Module> Load(const std::string& path, std::string& error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const EntryPoints& entries() const { return entries_; }
  const std::string& path() const { return path_; }

 private:
  Module(void* handle, std::string path, EntryPoints entries);
  void* handle_;
  std::string path_;
  EntryPoints entries_;
};

}  // namespace simhost
