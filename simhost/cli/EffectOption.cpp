/*
 * Finds the effect module from the running program's own folder and offers it as the default of
 * --effect. ProgramFolder asks the system where the executable is, and DefaultEffect and
 * EffectNotFound join the two build-time relative paths to it. An empty result, whether of the
 * folder or of the search, means not found, and AddEffectOption then makes the flag required.
 */
#include "simhost/cli/EffectOption.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace simhost::cli {
namespace {

namespace fs = std::filesystem;

// Relative to the program's folder; written by the build (cmake/KxInstall.cmake).
constexpr std::string_view BUILD_EFFECT = KX_BUILD_EFFECT;
constexpr std::string_view INSTALLED_EFFECT = KX_INSTALLED_EFFECT;  // empty on Windows

fs::path ProgramFolder() {
  std::error_code error;
#ifdef _WIN32
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  // The call gives 0 on failure and the buffer's size for a path it had to cut short, so both
  // count as unknown.
  if (length == 0 || length >= std::size(path))
    return {};
  return fs::path(path).parent_path();
#else
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
#endif
}

std::string WhereItLooks() {
  std::string text = std::string("; without it, ") + std::string(BUILD_EFFECT) +
                     " from this program's folder (its build)";
  if (!INSTALLED_EFFECT.empty())
    text += ", else " + std::string(INSTALLED_EFFECT) + " (where it is installed)";
  return text;
}

}  // namespace

std::string DefaultEffect() {
  const fs::path folder = ProgramFolder();
  if (folder.empty())
    return {};
  for (const std::string_view relative : {BUILD_EFFECT, INSTALLED_EFFECT}) {
    // Joining an empty path would name the folder itself, not a module in it.
    if (relative.empty())
      continue;
    std::error_code error;
    const fs::path candidate = (folder / relative).lexically_normal();
    // With an error code this does not throw: a path that cannot be examined counts as absent and
    // the next one is tried.
    if (fs::is_regular_file(candidate, error))
      return candidate.string();
  }
  return {};
}

std::string EffectNotFound() {
  const fs::path folder = ProgramFolder();
  if (folder.empty())
    return "this program's own folder is unknown, so no module was looked for beside it";
  std::string text = "no module at " + (folder / BUILD_EFFECT).lexically_normal().string() +
                     " (this program's build)";
  if (!INSTALLED_EFFECT.empty())
    text += " nor " + (folder / INSTALLED_EFFECT).lexically_normal().string() +
            " (where it is installed)";
  return text;
}

CLI::Option* AddEffectOption(CLI::App& command, std::string& effect, const std::string& what) {
  // The option writes into `effect`, so the module found here stays in place when the flag is not
  // given; `effect` must outlive the parsing.
  effect = DefaultEffect();
  CLI::Option* option =
      command.add_option("--effect", effect, what + WhereItLooks())->type_name("FILE");
  if (effect.empty())
    option->required();
  return option;
}

}  // namespace simhost::cli
