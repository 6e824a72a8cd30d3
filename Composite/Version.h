// The release's version, its one definition. CMake reads these three lines
// for the project's version (`simhost --version`, the release package's
// name); the module's About text and property list use the macros.
#pragma once

#define KX_VERSION_MAJOR 2
#define KX_VERSION_MINOR 0
#define KX_VERSION_PATCH 0

#define KX_VERSION_STRINGIZE(x) #x
#define KX_VERSION_TEXT_OF(major, minor, patch) \
  KX_VERSION_STRINGIZE(major) "." KX_VERSION_STRINGIZE(minor) "." KX_VERSION_STRINGIZE(patch)
#define KX_VERSION_TEXT KX_VERSION_TEXT_OF(KX_VERSION_MAJOR, KX_VERSION_MINOR, KX_VERSION_PATCH)
