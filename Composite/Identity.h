// The effect's identity and capabilities, defined once. The resource
// compiler reads the macros (it understands only the preprocessor); the
// registration call, the global-setup reply, the About text and the
// property list use the constants below them. The version is in Version.h.
#pragma once

#include "Composite/Version.h"

#define KX_NAME "KX Composite"
#define KX_MATCH_NAME "QV Composite"
#define KX_CATEGORY "Channel"
#define KX_ENTRY_POINT "MainEntry"
#define KX_KIND 0x65464B54 /* 'eFKT': an After Effects effect */
#define KX_API_VERSION_MAJOR 13
#define KX_API_VERSION_MINOR 28
#define KX_RESERVED_INFO_PIPL 0
#define KX_RESERVED_INFO_REGISTRATION 8
#define KX_SUPPORT_URL "https://www.adobe.com/go/ae_updates"
#define KX_OUT_FLAGS 0x06000040
#define KX_OUT_FLAGS2 0x08001400
#define KX_PIPL_VERSION_MAJOR 2
#define KX_PIPL_VERSION_MINOR 0
#define KX_EFFECT_INFO_FLAGS 0
#define KX_PIPL_RESOURCE_ID 16000

#ifndef RC_INVOKED
#include "HostApi.h"

namespace kx {

inline constexpr const char* EFFECT_NAME = KX_NAME;
inline constexpr const char* MATCH_NAME = KX_MATCH_NAME;
inline constexpr const char* CATEGORY = KX_CATEGORY;
inline constexpr const char* ENTRY_POINT_NAME = KX_ENTRY_POINT;
inline constexpr A_long KIND = KX_KIND;
inline constexpr A_long API_VERSION_MAJOR = KX_API_VERSION_MAJOR;
inline constexpr A_long API_VERSION_MINOR = KX_API_VERSION_MINOR;
inline constexpr A_long RESERVED_INFO_REGISTRATION = KX_RESERVED_INFO_REGISTRATION;
inline constexpr const char* SUPPORT_URL = KX_SUPPORT_URL;
inline constexpr A_u_long EFFECT_VERSION =
    PF_VERSION(KX_VERSION_MAJOR, KX_VERSION_MINOR, KX_VERSION_PATCH, PF_Stage_RELEASE, 0);
inline constexpr A_long OUT_FLAGS = KX_OUT_FLAGS;
inline constexpr A_long OUT_FLAGS2 = KX_OUT_FLAGS2;

static_assert(KIND == PF_Kind_EFFECT);
static_assert(OUT_FLAGS == (PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_DEEP_COLOR_AWARE |
                            PF_OutFlag_SEND_UPDATE_PARAMS_UI));
static_assert(OUT_FLAGS2 == (PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
                             PF_OutFlag2_SUPPORTS_THREADED_RENDERING));

// About text pieces.
inline constexpr const char* ABOUT_FAMILY = "Orvane 1.8.9";
// The About text shows the major and minor version: "v2.0" for 2.0.0.
inline constexpr A_long ABOUT_MAJOR = KX_VERSION_MAJOR;
inline constexpr A_long ABOUT_MINOR = KX_VERSION_MINOR;
inline constexpr const char* ABOUT_PLATFORM = "Win x64";
inline constexpr const char* ABOUT_DESCRIPTION =
    "Copyright 2026 Orvane. All rights reserved.\r\rComposite layer effects with selected layer.";

}  // namespace kx
#endif
