/*
 * Keeps the worlds of one command and runs the effect's pixel calls on them. A drawing call is
 * logged first, where a fault may end it, then its worlds are looked up and checked, and only then
 * does a kernel draw, with its time added to pixel_time_. Entries are never removed from the
 * registry: a world given back is only marked as not live, which is how later use or a second
 * disposal is recognised. CheckEnd relies on the same mark, so it must run after the effect's last
 * call.
 */
#include "simhost/core/WorldService.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "simhost/Scene.h"

namespace simhost {
namespace {

constexpr std::byte UNCLEARED_BYTE{0xCD};  // what a world made without clearing holds

pixels::Rect ToRect(const PF_LRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}
// Stands in for a null rectangle. A 640 by 360 world gives 0, 0, 640, 360, so right and bottom lie
// one past the last pixel.
PF_LRect WholeWorld(const PF_EffectWorld& w) {
  return {0, 0, w.width, w.height};
}

// Adds the time its scope takes to `total`: the drawing alone, for the
// command's pixel_time.
class DrawingTime {
 public:
  // Holds a reference, so `total` must outlive the timer. The steady clock keeps changes of the
  // system time out of the sum.
  explicit DrawingTime(std::chrono::steady_clock::duration& total)
      : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~DrawingTime() { total_ += std::chrono::steady_clock::now() - start_; }
  // A copy would add the same span a second time when destroyed.
  DrawingTime(const DrawingTime&) = delete;
  DrawingTime& operator=(const DrawingTime&) = delete;

 private:
  std::chrono::steady_clock::duration& total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

WorldService::WorldService(CommandLog& log, std::size_t max_world_bytes, FrameState* frame)
    : log_(log), max_world_bytes_(max_world_bytes), frame_(frame) {}

WorldEntry* WorldService::Lend(WorldKind kind, std::string label, pixels::Depth depth,
                               const PF_LRect& area, PixelMemory memory,
                               const BorrowedPixels* borrow) {
  WorldEntry& entry = worlds_.Add(kind, std::move(label));
  // A world that is too large keeps its registry entry but is marked not live, and its size and
  // depth are noted in refused_ for the results. The caller gets null and must not hand out a
  // record.
  if (!SetUpWorld(entry, depth, Span(area.left, area.right), Span(area.top, area.bottom), area.left,
                  area.top, memory, max_world_bytes_, virtual_pixels_, borrow)) {
    entry.live = false;
    refused_.push_back({kind == WorldKind::OUTPUT  ? RefusedWorld::Kind::OUTPUT
                        : kind == WorldKind::LAYER ? RefusedWorld::Kind::LAYER
                                                   : RefusedWorld::Kind::NEW,
                        Span(area.left, area.right), Span(area.top, area.bottom), depth});
    return nullptr;
  }
  return &entry;
}

std::string WorldService::LabelOf(const PF_EffectWorld* world) const {
  if (!world)
    return "null";
  const WorldEntry* entry = worlds_.Find(world);
  return entry ? entry->label : "unknown";
}

Value WorldService::WorldValue(const PF_EffectWorld* world) const {
  return world ? Value{Label{LabelOf(world)}} : Value{Null{}};
}

// Checks in the order null, unknown, given back, and logs one problem for the first that applies.
// Callers only need to return an error on null, without reporting again.
WorldEntry* WorldService::UsableWorld(const PF_EffectWorld* world, const char* call,
                                      const char* role) {
  if (!world) {
    log_.Problem(std::string(call) + " with a null " + role + " world");
    return nullptr;
  }
  WorldEntry* entry = worlds_.Find(world);
  if (!entry) {
    log_.Problem(std::string(call) + ": the " + role +
                 " world is not one the host lent or made in this command");
    return nullptr;
  }
  if (!entry->live) {
    log_.Problem(std::string(call) + ": the " + role + " world " + entry->label +
                 " was already given back");
    return nullptr;
  }
  return entry;
}

WorldEntry* WorldService::DrawableWorld(PF_EffectWorld* world, const char* call, const char* role) {
  WorldEntry* entry = UsableWorld(world, call, role);
  // A null entry passes straight through, since UsableWorld has already reported it.
  if (entry && entry->kind == WorldKind::LAYER) {
    log_.Problem(std::string(call) + " into the world lent for checkout id " +
                 std::to_string(entry->checkout_id) + ", which the effect may only read");
    return nullptr;
  }
  return entry;
}

PF_Err WorldService::Fill(const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world) {
  auto fault = log_.Enter(
      {"fill",
       {{"color", ColorValue(color)}, {"rect", RectValue(rect)}, {"world", WorldValue(world)}}},
      {.can_fail = true});
  if (fault)
    return fault->code;
  WorldEntry* entry = DrawableWorld(world, "fill", "destination");
  if (!entry)
    return PF_Err_BAD_CALLBACK_PARAM;
  // The view is made from the record as the effect passed it, so a changed width or height limits
  // the drawing. Without a view nothing is drawn and the call still succeeds.
  if (auto view = PixelView(*entry, *world)) {
    const pixels::Rect area = ToRect(rect ? *rect : WholeWorld(*world));
    const DrawingTime timed(pixel_time_);
    pixels::Fill(*view, &area, color);
  }
  return PF_Err_NONE;
}

PF_Err WorldService::Copy(PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                          PF_Rect* dst_r) {
  auto fault = log_.Enter({"copy",
                           {{"from", WorldValue(src)},
                            {"to", WorldValue(dst)},
                            {"src", RectValue(src_r)},
                            {"dst", RectValue(dst_r)}}},
                          {.can_fail = true});
  if (fault)
    return fault->code;
  // Both worlds are looked up before either is tested, so one call can report a bad source and a
  // bad destination together.
  WorldEntry* from = UsableWorld(src, "copy", "source");
  WorldEntry* to = DrawableWorld(dst, "copy", "destination");
  if (!from || !to)
    return PF_Err_BAD_CALLBACK_PARAM;
  // Compares the depths the host stored for the worlds, not anything read from the effect's
  // records.
  if (from->depth != to->depth) {
    log_.Problem("copy between worlds of different pixel formats (" + from->label + ", " +
                 to->label + ")");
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

PF_Err WorldService::TransferRect(PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                                  const PF_Rect* src_rect, const PF_EffectWorld* src,
                                  const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long x,
                                  A_long y, PF_EffectWorld* dst) {
  // Built in steps because the arguments depend on `mode`: its five fields when it is given,
  // otherwise a single null entry.
  Call call{"transfer_rect",
            {{"quality", int64_t{quality}},
             {"flags", int64_t{flags}},
             {"field", int64_t{field}},
             {"src", RectValue(src_rect)},
             {"from", WorldValue(src)}}};
  if (mode) {
    call.args.Add("xfer", int64_t{mode->xfer});
    call.args.Add("seed", int64_t{mode->rand_seed});
    call.args.Add("opacity", int64_t{mode->opacity});
    call.args.Add("rgb_only", int64_t{mode->rgb_only});
    call.args.Add("opacitySu", int64_t{mode->opacitySu});
  } else {
    call.args.Add("mode", Null{});
  }
  call.args.Add("mask", mask ? Value{Label{"set"}} : Value{Null{}});
  call.args.Add("x", int64_t{x});
  call.args.Add("y", int64_t{y});
  call.args.Add("to", WorldValue(dst));
  // Recorded before Enter, so a transfer that is then failed by a fault or rejected for its worlds
  // is listed too. A null source rectangle stays empty here instead of being widened to the whole
  // world. Without a mode there is no xfer to record.
  if (mode) {
    transfers_.push_back(
        {mode->xfer, src_rect ? std::optional<PF_LRect>(*src_rect) : std::nullopt, x, y});
  }
  if (auto fault = log_.Enter(std::move(call), {.can_fail = true}))
    return fault->code;
  WorldEntry* from = UsableWorld(src, "transfer_rect", "source");
  WorldEntry* to = DrawableWorld(dst, "transfer_rect", "destination");
  if (!from || !to)
    return PF_Err_BAD_CALLBACK_PARAM;
  if (!mode) {
    log_.Problem("transfer_rect with a null composite mode");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (from->depth != to->depth) {
    log_.Problem("transfer_rect between worlds of different pixel formats (" + from->label + ", " +
                 to->label + ")");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  auto from_view = PixelView(*from, *src);
  auto to_view = PixelView(*to, *dst);
  if (from_view && to_view) {
    // The inner scope ends the timing before the log is touched. A mode that cannot be drawn is
    // noted as a result, and the call still returns PF_Err_NONE.
    bool drawn = false;
    {
      const DrawingTime timed(pixel_time_);
      drawn = pixels::TransferRect(*from_view, ToRect(src_rect ? *src_rect : WholeWorld(*src)),
                                   *to_view, x, y, *mode, flags);
    }
    if (!drawn)
      log_.Last().result = {{"drawn", int64_t{0}}};  // a mode the host does not draw
  }
  return PF_Err_NONE;
}

PF_Err WorldService::NewWorld(A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                              PF_EffectWorld* world) {
  auto fault = log_.Enter({"PF_NewWorld",
                           {{"width", int64_t{width}},
                            {"height", int64_t{height}},
                            {"clear", int64_t{clear}},
                            {"format", Format{format}}}},
                          {.can_fail = true, .can_null = true});
  // A null-result fault continues: the size and format are still checked, and the effect then gets
  // a world without pixel data along with PF_Err_NONE.
  if (fault && fault->action == FaultAction::FAIL)
    return fault->code;
  const auto depth = pixels::DepthOfFormat(format);
  // A width or height of 0 is accepted. The depth is tested here because it is dereferenced below.
  if (!world || !depth || width < 0 || height < 0) {
    log_.Problem("PF_NewWorld with " + std::string(!world   ? "a null world record"
                                                   : !depth ? "an unknown pixel format"
                                                            : "a negative size"));
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // The number rises even if the set-up then fails: when new1 is refused, the next world is new2.
  WorldEntry& entry = worlds_.Add(WorldKind::NEW, "new" + std::to_string(++made_));
  // A fault outranks the scene's memory setting, and outside a frame worlds get real memory.
  const PixelMemory memory = fault    ? PixelMemory::NONE
                             : frame_ ? frame_->settings.scene.memory
                                      : PixelMemory::REAL;
  if (!SetUpWorld(entry, *depth, width, height, 0, 0, memory, max_world_bytes_, virtual_pixels_)) {
    // Not live, so CheckEnd does not demand the disposal of a world the effect never received.
    entry.live = false;
    log_.Last().result = {{"out_of_memory", int64_t{1}}};
    refused_.push_back({RefusedWorld::Kind::NEW, width, height, *depth});
    return PF_Err_OUT_OF_MEMORY;
  }
  // SetUpWorld leaves real memory cleared, so the pattern is written over it to make reads of
  // unset pixels visible. Virtual and data-less worlds have no bytes here and are left alone.
  if (!clear)
    std::fill(entry.memory.bytes.begin(), entry.memory.bytes.end(), UNCLEARED_BYTE);
  *world = entry.lent;
  log_.Last().result = {{"world", Label{entry.label}}};
  return PF_Err_NONE;
}

PF_Err WorldService::DisposeWorld(PF_EffectWorld* world) {
  // Taken back even when the call then fails or throws.
  WorldEntry* entry = worlds_.Find(world);
  // The problem text is kept until Enter has logged the call, because the state must change before
  // Enter, which may throw.
  std::string problem;
  if (!world) {
    problem = "PF_DisposeWorld with a null world";
  } else if (!entry) {
    problem = "PF_DisposeWorld of a world the host never made";
  } else if (entry->kind != WorldKind::NEW) {
    problem = "PF_DisposeWorld of " + entry->label + ", a world the host lent";
  } else if (!entry->live) {
    problem = "world " + entry->label + " disposed of twice";
  } else {
    // The entry and its label stay, so a second disposal can name the world. The view is reset
    // along with the memory it points into, or it would dangle.
    entry->live = false;
    entry->memory = image::Image{};
    entry->pixels = {};
  }
  auto fault = log_.Enter({"PF_DisposeWorld", {{"world", WorldValue(world)}}}, {.can_fail = true});
  if (!problem.empty())
    log_.Problem(problem);
  // The fault's code takes precedence over the bad-parameter error, but a problem found above has
  // been logged by then.
  if (fault)
    return fault->code;
  return problem.empty() ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err WorldService::GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  if (auto fault =
          log_.Enter({"PF_GetPixelFormat", {{"world", WorldValue(world)}}}, {.can_fail = true}))
    return fault->code;
  const WorldEntry* entry = UsableWorld(world, "PF_GetPixelFormat", "queried");
  if (!entry || !format) {
    // With no entry, UsableWorld has already logged the reason, so the null pointer is reported
    // only for a usable world.
    if (entry)
      log_.Problem("PF_GetPixelFormat with a null result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // An override changes only the answer: entry->depth stays as it was, and drawing and the depth
  // comparisons go on using it.
  const auto& answer =
      frame_ ? frame_->settings.overrides.pixel_format : std::optional<PF_PixelFormat>{};
  *format = answer.value_or(pixels::FactsOf(entry->depth).format);
  log_.Last().result = {{"format", Format{*format}}};
  return PF_Err_NONE;
}

void WorldService::CheckEnd() {
  for (const auto& entry : worlds_.entries()) {
    // Lent worlds are skipped, since the effect does not dispose of them.
    if (entry->kind == WorldKind::NEW && entry->live)
      log_.Problem("world " + entry->label + " never disposed of");
  }
}

}  // namespace simhost
