// How the module marks its two exports. The host's headers do not have to
// provide this: the effect says it in its own words for each compiler.
#pragma once

#if defined(_WIN32)
#define KX_EXPORT __declspec(dllexport)
#else
#define KX_EXPORT __attribute__((visibility("default")))
#endif
