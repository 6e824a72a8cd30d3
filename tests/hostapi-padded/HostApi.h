// Made by tests/hostapi/make_padded.py from hostapi/HostApi.h: the same
// interface with extra record members. Do not edit; run the script.
// Everything of the host's effect API that the effect and the simulated host use.
#pragma once

#include "PF_Callbacks.h"
#include "PF_Constants.h"
#include "PF_Entry.h"
#include "PF_Params.h"
#include "PF_Records.h"
#include "PF_SmartRender.h"
#include "PF_Suites.h"
#include "PF_Types.h"
