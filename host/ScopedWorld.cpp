/*
 * Makes and disposes of one host world, keeping created_ true just while a disposal is owed, so
 * that Create can be called again and Dispose repeated without harm.
 */
#include "host/ScopedWorld.h"

namespace kx {

ScopedWorld::ScopedWorld(PF_ProgPtr effect_ref, SuiteCache& suites)
    : effect_ref_(effect_ref), suites_(suites) {}

ScopedWorld::~ScopedWorld() {
  // Runs while exceptions pass too; a failing disposal cannot change the
  // command's result any more.
  try {
    Dispose();
  } catch (...) {
  }
}

PF_Err ScopedWorld::Create(A_long width, A_long height, PF_PixelFormat pixel_format, bool clear) {
  if (const PF_Err err = Dispose(); err != PF_Err_NONE)
    return err;
  const PF_Err err = suites_.WorldSuite2()->PF_NewWorld(effect_ref_, width, height, clear ? 1 : 0,
                                                        pixel_format, &world_);
  if (err != PF_Err_NONE) {
    // Drops whatever the failed call may have written, so no stale pointer stays behind.
    world_ = PF_EffectWorld{};
    return err;
  }
  created_ = true;
  pixel_format_ = pixel_format;
  return PF_Err_NONE;
}

PF_EffectWorld* ScopedWorld::Get() {
  return created_ && world_.data != nullptr ? &world_ : nullptr;
}

PF_Err ScopedWorld::Dispose() {
  if (!created_)
    return PF_Err_NONE;
  // Cleared first, so a disposal that fails is not tried again by the destructor or the next
  // Create.
  created_ = false;
  const PF_Err err = suites_.WorldSuite2()->PF_DisposeWorld(effect_ref_, &world_);
  world_ = PF_EffectWorld{};
  return err;
}

}  // namespace kx
