/*
 * Holds at most one host-made world: Create disposes of the old one first, and created_ decides
 * whether Get and Dispose have anything to act on.
 */
#include "host/ScopedWorld.h"

namespace kx {

ScopedWorld::ScopedWorld(RenderContext& context) : context_(context) {}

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
  const PF_WorldSuite2* world_suite = context_.suites.WorldSuite2();
  const PF_Err err = world_suite->PF_NewWorld(context_.in_data->effect_ref, width, height,
                                              clear ? 1 : 0, pixel_format, &world_);
  if (err != PF_Err_NONE) {
    world_ = PF_EffectWorld{};
    return err;
  }
  created_ = true;
  // Dispose leaves this value standing, so it describes a held world only while created_ is true.
  pixel_format_ = pixel_format;
  return PF_Err_NONE;
}

PF_EffectWorld* ScopedWorld::Get() {
  return created_ && world_.data != nullptr ? &world_ : nullptr;
}

PF_Err ScopedWorld::Dispose() {
  if (!created_)
    return PF_Err_NONE;
  // Cleared first, so a disposal that fails or throws is not tried again by the destructor.
  created_ = false;
  const PF_Err err =
      context_.suites.WorldSuite2()->PF_DisposeWorld(context_.in_data->effect_ref, &world_);
  world_ = PF_EffectWorld{};
  return err;
}

}  // namespace kx
