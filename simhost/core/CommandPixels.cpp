// Pixel services and worlds: fill, copy, transfer_rect, and the world suite.
// They draw through the pure kernels of simhost/pixels; worlds without
// pixel memory (virtual or data-less) are accepted and left undrawn.
#include <chrono>
#include <cstring>

#include "simhost/Describe.h"
#include "simhost/core/Command.h"

namespace simhost {
namespace {

constexpr std::byte kUnclearedByte{0xCD};  // what a world made without clearing holds

pixels::Rect ToRect(const PF_LRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}
// Stands in for a null rectangle. A 100 by 50 world gives {0, 0, 100, 50}, with right and bottom
// one past the last pixel.
PF_LRect WholeWorld(const PF_EffectWorld& w) {
  return {0, 0, w.width, w.height};
}

// Adds the time its scope takes to `total`: the drawing alone, for the
// command's pixel_time.
class DrawingTime {
 public:
  explicit DrawingTime(std::chrono::steady_clock::duration& total)
      : total_(total), start_(std::chrono::steady_clock::now()) {}
  // Runs on a return or a throw alike, and adds to the total, so several drawings of one command
  // sum up.
  ~DrawingTime() { total_ += std::chrono::steady_clock::now() - start_; }
  // A copy would add the same span a second time when destroyed.
  DrawingTime(const DrawingTime&) = delete;
  DrawingTime& operator=(const DrawingTime&) = delete;

 private:
  std::chrono::steady_clock::duration& total_;
  std::chrono::steady_clock::time_point start_;
};

std::string ColorText(const PF_Pixel* c) {
  if (!c)
    return "null";
  return "(" + std::to_string(c->alpha) + "," + std::to_string(c->red) + "," +
         std::to_string(c->green) + "," + std::to_string(c->blue) + ")";
}

}  // namespace

// Used while a call's journal entry is built, before the world has been checked, so it answers for
// null and unknown pointers too. It ignores `live`, which lets a disposed world still appear under
// its label.
std::string Command::WorldLabel(const PF_EffectWorld* world) const {
  if (!world)
    return "null";
  const WorldEntry* entry = worlds_.Find(world);
  return entry ? entry->label : "unknown";
}

// The common gate for worlds passed in by the effect: it reports the problem itself and returns
// null, and callers turn that into PF_Err_BAD_CALLBACK_PARAM. Entries stay in worlds_ after
// disposal, which is how a world given back is told from one never known.
WorldEntry* Command::UsableWorld(const PF_EffectWorld* world, const char* call, const char* role) {
  if (!world) {
    Problem(std::string(call) + " with a null " + role + " world");
    return nullptr;
  }
  WorldEntry* entry = worlds_.Find(world);
  if (!entry) {
    Problem(std::string(call) + ": the " + role +
            " world is not one the host lent or made in this command");
    return nullptr;
  }
  if (!entry->live) {
    Problem(std::string(call) + ": the " + role + " world " + entry->label +
            " was already given back");
    return nullptr;
  }
  return entry;
}

PF_Err Command::Fill(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world) {
  auto fault =
      Enter({"fill",
             {{"color", ColorText(color)}, {"rect", RectText(rect)}, {"world", WorldLabel(world)}}},
            true, false);
  if (fault)
    return fault->code;
  WorldEntry* entry = UsableWorld(world, "fill", "destination");
  if (!entry)
    return PF_Err_BAD_CALLBACK_PARAM;
  if (auto view = PixelView(*entry, *world)) {
    const pixels::Rect area = ToRect(rect ? *rect : WholeWorld(*world));
    const DrawingTime timed(pixel_time_);
    pixels::Fill(*view, &area, color);
  }
  return PF_Err_NONE;
}

PF_Err Command::Copy(PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r, PF_Rect* dst_r) {
  auto fault = Enter({"copy",
                      {{"from", WorldLabel(src)},
                       {"to", WorldLabel(dst)},
                       {"src", RectText(src_r)},
                       {"dst", RectText(dst_r)}}},
                     true, false);
  if (fault)
    return fault->code;
  WorldEntry* from = UsableWorld(src, "copy", "source");
  // Both worlds are looked up before either result is tested, so two bad worlds give two problems.
  WorldEntry* to = UsableWorld(dst, "copy", "destination");
  if (!from || !to)
    return PF_Err_BAD_CALLBACK_PARAM;
  // Worlds of different depths are refused, not converted, before either view is made.
  if (from->depth != to->depth) {
    Problem("copy between worlds of different pixel formats (" + from->label + ", " + to->label +
            ")");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  auto from_view = PixelView(*from, *src);
  auto to_view = PixelView(*to, *dst);
  if (from_view && to_view) {
    const DrawingTime timed(pixel_time_);
    pixels::Copy(*from_view, ToRect(src_r ? *src_r : WholeWorld(*src)), *to_view,
                 ToRect(dst_r ? *dst_r : WholeWorld(*dst)));
  }
  return PF_Err_NONE;
}

PF_Err Command::TransferRect(PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                             const PF_Rect* src_rect, const PF_EffectWorld* src,
                             const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long x,
                             A_long y, PF_EffectWorld* dst) {
  // The arguments are added step by step because the mode's fields can be read only when mode is
  // not null. quality, field and mask are journaled but take no part in the drawing below.
  simhost::Call call{"transfer_rect",
                     {{"quality", std::to_string(quality)},
                      {"flags", std::to_string(flags)},
                      {"field", std::to_string(field)},
                      {"src", RectText(src_rect)},
                      {"from", WorldLabel(src)}}};
  if (mode) {
    call.args.push_back({"xfer", std::to_string(mode->xfer)});
    call.args.push_back({"seed", std::to_string(mode->rand_seed)});
    call.args.push_back({"opacity", std::to_string(mode->opacity)});
    call.args.push_back({"rgb_only", std::to_string(mode->rgb_only)});
    call.args.push_back({"opacitySu", std::to_string(mode->opacitySu)});
  } else {
    call.args.push_back({"mode", "null"});
  }
  call.args.push_back({"mask", mask ? "set" : "null"});
  call.args.push_back({"x", std::to_string(x)});
  call.args.push_back({"y", std::to_string(y)});
  call.args.push_back({"to", WorldLabel(dst)});
  if (auto fault = Enter(std::move(call), true, false))
    return fault->code;
  WorldEntry* from = UsableWorld(src, "transfer_rect", "source");
  WorldEntry* to = UsableWorld(dst, "transfer_rect", "destination");
  if (!from || !to)
    return PF_Err_BAD_CALLBACK_PARAM;
  if (!mode) {
    Problem("transfer_rect with a null composite mode");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (from->depth != to->depth) {
    Problem("transfer_rect between worlds of different pixel formats (" + from->label + ", " +
            to->label + ")");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  auto from_view = PixelView(*from, *src);
  auto to_view = PixelView(*to, *dst);
  if (from_view && to_view) {
    // The inner scope stops the timer before the journal is touched. A mode that
    // pixels::TransferRect does not draw is noted in the result, and the call still succeeds.
    bool drawn = false;
    {
      const DrawingTime timed(pixel_time_);
      drawn = pixels::TransferRect(*from_view, ToRect(src_rect ? *src_rect : WholeWorld(*src)),
                                   *to_view, x, y, *mode, flags);
    }
    if (!drawn)
      Last().result = "mode not drawn by the host";
  }
  return PF_Err_NONE;
}

// Checks the request, adds a ledger entry, gives it memory and hands the effect a copy of the lent
// record. *world is written only on success.
PF_Err Command::NewWorld(A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                         PF_EffectWorld* world) {
  auto fault = Enter({"PF_NewWorld",
                      {{"width", std::to_string(width)},
                       {"height", std::to_string(height)},
                       {"clear", std::to_string(clear)},
                       {"format", PixelFormatText(format)}}},
                     true, true);
  // Only a failing fault ends the call here. A null-result fault goes on and yields a world that
  // is made successfully but with PixelMemory::kNone.
  if (fault && fault->action == FaultAction::kFail)
    return fault->code;
  const auto depth = DepthOfFormat(format);
  // Zero width or height passes. When several things are wrong, the message names the first in the
  // order world, format, size.
  if (!world || !depth || width < 0 || height < 0) {
    Problem("PF_NewWorld with " + std::string(!world   ? "a null world record"
                                              : !depth ? "an unknown pixel format"
                                                       : "a negative size"));
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // Added before the memory is set up, and left in the ledger as not live if that fails. The
  // number is spent either way: after new3 fails, the next world is new4.
  WorldEntry& entry = worlds_.Add(WorldKind::kNew, "new" + std::to_string(++worlds_made_));
  // An injected fault wins over the scene's setting; with no frame the world gets real memory.
  const PixelMemory memory = fault    ? PixelMemory::kNone
                             : frame_ ? frame_->settings.scene.memory
                                      : PixelMemory::kReal;
  if (!SetUpWorld(entry, *depth, width, height, 0, 0, memory, core_.options.max_world_bytes,
                  virtual_pixels_)) {
    entry.live = false;
    Last().result = "out of memory";
    return PF_Err_OUT_OF_MEMORY;
  }
  // Overwrites what SetUpWorld left, so an effect that reads the world before writing to it does
  // not find zeros.
  if (!clear)
    std::fill(entry.memory.bytes.begin(), entry.memory.bytes.end(), kUnclearedByte);
  *world = entry.lent;
  Last().result = entry.label;
  return PF_Err_NONE;
}

PF_Err Command::DisposeWorld(PF_EffectWorld* world) {
  // Taken back even when the call then fails or throws.
  WorldEntry* entry = worlds_.Find(world);
  // The text is kept until Enter has journaled the call, so the problem follows the entry it
  // belongs to.
  std::string problem;
  if (!world) {
    problem = "PF_DisposeWorld with a null world";
  } else if (!entry) {
    problem = "PF_DisposeWorld of a world the host never made";
  } else if (entry->kind != WorldKind::kNew) {
    problem = "PF_DisposeWorld of " + entry->label + ", a world the host lent";
  } else if (!entry->live) {
    problem = "world " + entry->label + " disposed of twice";
  } else {
    // The pixels are dropped but the entry stays, so a second disposal is recognised and
    // WorldLabel below still finds the label.
    entry->live = false;
    entry->memory = image::Image{};
  }
  auto fault = Enter({"PF_DisposeWorld", {{"world", WorldLabel(world)}}}, true, false);
  // Reported ahead of the fault's return, so an injected failure does not hide a bad disposal.
  if (!problem.empty())
    Problem(problem);
  if (fault)
    return fault->code;
  return problem.empty() ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err Command::GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  if (auto fault = Enter({"PF_GetPixelFormat", {{"world", WorldLabel(world)}}}, true, false))
    return fault->code;
  const WorldEntry* entry = UsableWorld(world, "PF_GetPixelFormat", "queried");
  if (!entry || !format) {
    if (entry)
      Problem("PF_GetPixelFormat with a null result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // A frame can override the answer, so the effect may be told a format other than the world's
  // own. Without a frame or an override, the entry's depth decides.
  const auto& answer =
      frame_ ? frame_->settings.overrides.pixel_format : std::optional<PF_PixelFormat>{};
  *format = answer.value_or(FormatOfDepth(entry->depth));
  Last().result = PixelFormatText(*format);
  return PF_Err_NONE;
}

}  // namespace simhost
