// The release's version, its one definition. CMake reads these three lines
// for the project's version (`simhost --version`, the release package's
// name); the module's About text and property list use the macros.
#pragma once

#define KX_VERSION_MAJOR 2
#define KX_VERSION_MINOR 0
#define KX_VERSION_PATCH 0

