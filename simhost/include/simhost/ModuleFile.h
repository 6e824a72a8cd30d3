// The check of a module file before it is mapped. The system's loader maps
// a module's segments (sections, on Windows) straight from the file and
// trusts its headers: a segment that reaches past the end of a truncated
// file is a SIGBUS at the first touch, not an error. So the host reads the
// headers itself first and refuses, with a reason, what the loader must not
// be given.
#pragma once

#include <filesystem>
#include <string>

namespace simhost {

enum class ModuleFormat { ELF, PE };

// What this build loads: Windows modules (PE) on Windows, ELF elsewhere.
#if defined(_WIN32)
inline constexpr ModuleFormat HOST_MODULE_FORMAT = ModuleFormat::PE;
#else
inline constexpr ModuleFormat HOST_MODULE_FORMAT = ModuleFormat::ELF;
#endif

// Empty when `path` is a regular file holding a complete 64-bit x86-64
// module of `format` (an ELF shared library, a PE DLL) whose headers and
// every loadable segment or section lie inside the file; otherwise one line
// saying what is wrong, without the path. Reads only the headers.
std::string ModuleFileProblem(const std::filesystem::path& path,
                              ModuleFormat format = HOST_MODULE_FORMAT);

}  // namespace simhost
