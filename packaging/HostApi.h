// HostApi.h for building against the host's own published plug-in headers.
// Copy this file into the folder that holds those headers and name that
// folder with -DKX_HOSTAPI_DIR (README.md, "Building for the host"). It only
// includes the host's headers: the effect, the simulated host and the tests
// include HostApi.h and nothing else of the folder.
//
// Each include brings what our own declaration keeps in the hostapi/ file
// named after it. If a header is not where this file says, the build stops
// naming it: correct the line to where that header is in your copy.
#pragma once

// hostapi/PF_Types.h, PF_Constants.h, PF_Params.h, PF_Records.h, PF_Entry.h:
// the basic types, commands, error codes, flags, transfer modes, parameter
// definitions, PF_InData and PF_OutData, the registration callback.
#include "AE_Effect.h"
// hostapi/PF_Callbacks.h, PF_SmartRender.h: the interact and utility
// callbacks (with ANSI sprintf), the smart pre-render and render records.
#include "AE_EffectCB.h"
// hostapi/PF_Suites.h: the world, world transform, handle and parameter
// utility suites.
#include "AE_EffectCBSuites.h"
// hostapi/PF_Suites.h: SPBasicSuite, through which the suites are acquired.
#include "SPBasic.h"
