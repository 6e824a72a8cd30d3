// A simulated host around the built module loaded from its path
// (KX_EFFECT_MODULE), with the effect's parameters declared: for tests that
// must run the module itself rather than the effect linked in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "simhost/Host.h"

// Fails the calling test when the module does not load or set up its
// parameters; call it from SetUp.
inline void LoadEffectModule(std::unique_ptr<simhost::Host>& host) {
  std::string error;
  host = simhost::Host::Load(KX_EFFECT_MODULE, error);
  ASSERT_TRUE(host) << error;
  ASSERT_EQ(host->ParamsSetup().err, PF_Err_NONE);
}
