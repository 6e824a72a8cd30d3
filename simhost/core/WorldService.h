// The worlds of one command and the pixel services that draw into them:
// the world suite (PF_NewWorld, PF_DisposeWorld, PF_GetPixelFormat) with its
// ledger, and fill, copy and transfer_rect, which accept only worlds lent or
// made in this command and not given back. They draw through the pure
// kernels of simhost/pixels; worlds without pixel memory (virtual or
// data-less) are accepted and left undrawn, and the layers the host lends
// are never drawn into.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Results.h"
#include "simhost/core/CommandLog.h"
#include "simhost/core/FrameState.h"
#include "simhost/core/Worlds.h"

namespace simhost {

class WorldService {
 public:
  // `frame`: the frame whose scene and overrides apply; null outside a frame.
  WorldService(CommandLog& log, std::size_t max_world_bytes, FrameState* frame);

  // A world the host lends (a layer or the output), set up as SetUpWorld
  // does; null when its pixels would be too large.
  WorldEntry* Lend(WorldKind kind, std::string label, pixels::Depth depth, const PF_LRect& area,
                   PixelMemory memory, const BorrowedPixels* borrow = nullptr);
  std::string LabelOf(const PF_EffectWorld* world) const;  // null, unknown or the world's label
  std::chrono::steady_clock::duration pixel_time() const { return pixel_time_; }
  const std::vector<RefusedWorld>& refused() const { return refused_; }
  const std::vector<TransferCall>& transfers() const { return transfers_; }

  PF_Err Fill(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world);
  PF_Err Copy(PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r, PF_Rect* dst_r);
  PF_Err TransferRect(PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                      const PF_Rect* src_rect, const PF_EffectWorld* src,
                      const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long x, A_long y,
                      PF_EffectWorld* dst);
  PF_Err NewWorld(A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                  PF_EffectWorld* world);
  PF_Err DisposeWorld(PF_EffectWorld* world);
  PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format);

  void CheckEnd();  // worlds made and never disposed of

 private:
  // The world a record names, checking that it is live; null (with a
  // problem) when it is not a usable world of this command.
  WorldEntry* UsableWorld(const PF_EffectWorld* world, const char* call, const char* role);
  // The same for a world the service draws into: the layers the host lends
  // are the effect's to read only (their pixels may be the layer's image).
  WorldEntry* DrawableWorld(PF_EffectWorld* world, const char* call, const char* role);
  Value WorldValue(const PF_EffectWorld* world) const;  // Null or the label

  CommandLog& log_;
  std::size_t max_world_bytes_;
  FrameState* frame_;
  WorldRegistry worlds_;
  int made_ = 0;
  std::chrono::steady_clock::duration pixel_time_{};
  std::vector<RefusedWorld> refused_;
  std::vector<TransferCall> transfers_;
  alignas(16) unsigned char virtual_pixels_[64] = {};
};

}  // namespace simhost
