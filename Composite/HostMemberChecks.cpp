// Compile-time checks that the host's records, as HostApi.h declares them,
// give each member the effect reads or writes the width, alignment and kind
// of value it relies on (32-bit A_long, 64-bit pointers, 8-bit PF_Boolean,
// ...). A header that declares one with another type stops the build here,
// instead of a module that misreads the host's records. Only member types
// are checked, never offsets or record sizes: those are the host's.
// tests/hostapi/host_names.py checks that every member and type the effect
// uses is listed here.
#include <climits>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "HostApi.h"

namespace kx {
namespace {

// CHARACTER is plain char alone, which C++ keeps distinct from both signed char and unsigned char.
// OTHER takes whatever is neither an integer nor a pointer, such as a double or a struct.
enum class Kind { SIGNED, UNSIGNED, CHARACTER, POINTER, OTHER };

// Two shapes match only if all four fields do, so a 32-bit unsigned member fails against INT32
// although its width is right.
struct Shape {
  // For an array this is the width of one element: char[256] gives 8 here and 256 in count.
  std::size_t bits;
  std::size_t alignment_bits;
  Kind kind;
  std::size_t count = 1;  // elements of an array
  constexpr bool operator==(const Shape&) const = default;
};

// An enumeration stands for its underlying integer; an array for its
// elements, counted.
template <typename T>
constexpr Shape ShapeOf() {
  // The branches need if constexpr because underlying_type_t is ill-formed for a type that is no
  // enumeration. Only the outermost extent survives: int[2][3] first yields a count of 3 from the
  // recursion, which is then overwritten with 2.
  if constexpr (std::is_array_v<T>) {
    Shape element = ShapeOf<std::remove_extent_t<T>>();
    element.count = std::extent_v<T>;
    return element;
  } else if constexpr (std::is_enum_v<T>) {
    // An enumeration whose underlying type is unsigned therefore fails an INT32 check even when it
    // is 32 bits wide.
    return ShapeOf<std::underlying_type_t<T>>();
  } else {
    // char has to be tested first: it is an integral type too, and whether it is signed depends on
    // the platform. bool is integral and not signed, so an 8-bit bool counts as UNSIGNED.
    const Kind kind = std::is_same_v<T, char>  ? Kind::CHARACTER
                      : std::is_pointer_v<T>   ? Kind::POINTER
                      : !std::is_integral_v<T> ? Kind::OTHER
                      : std::is_signed_v<T>    ? Kind::SIGNED
                                               : Kind::UNSIGNED;
    // sizeof and alignof count bytes, so a 4-byte integer becomes 32 bits.
    return {sizeof(T) * CHAR_BIT, alignof(T) * CHAR_BIT, kind};
  }
}

// Each constant asks for an alignment equal to its width and leaves count at its default of 1.
constexpr Shape INT16{16, 16, Kind::SIGNED};
constexpr Shape INT32{32, 32, Kind::SIGNED};
constexpr Shape UINT8{8, 8, Kind::UNSIGNED};
constexpr Shape UINT16{16, 16, Kind::UNSIGNED};
constexpr Shape UINT32{32, 32, Kind::UNSIGNED};
constexpr Shape CHAR{8, 8, Kind::CHARACTER};
// A build with 32-bit pointers fails each check against this shape.
constexpr Shape POINTER{64, 64, Kind::POINTER};  // data and function pointers alike

// A function rather than a constant, because the length differs from one text buffer to the next.
constexpr Shape Chars(std::size_t count) {
  return {8, 8, Kind::CHARACTER, count};
}

}  // namespace
}  // namespace kx

// PATH may name a member of a nested record ("u.namesptr").
#define KX_MEMBER_TYPE(record, path) std::remove_cvref_t<decltype(std::declval<record&>().path)>
// The shape argument is written without its namespace: the macro puts kx:: in front, so Chars(256)
// becomes kx::Chars(256). The member is named only in an unevaluated operand, so no record is ever
// constructed. A failure reads like "PF_LRect::left is not INT32".
#define KX_CHECK_MEMBER(record, path, shape)                              \
  static_assert(kx::ShapeOf<KX_MEMBER_TYPE(record, path)>() == kx::shape, \
                #record "::" #path " is not " #shape)
// For members that are records themselves, where a shape would say no more than a size and OTHER.
// The members of that record are checked under its own name.
#define KX_CHECK_MEMBER_TYPE(record, path, type)                    \
  static_assert(std::is_same_v<KX_MEMBER_TYPE(record, path), type>, \
                #record "::" #path " is not a " #type)
// Needs no name for the union's type; what the effect uses inside it is checked through a dotted
// path.
#define KX_CHECK_MEMBER_UNION(record, path) \
  static_assert(std::is_union_v<KX_MEMBER_TYPE(record, path)>, #record "::" #path " is no union")
#define KX_CHECK_TYPE(type, shape) \
  static_assert(kx::ShapeOf<type>() == kx::shape, #type " is not " #shape)

// These types also occur outside records, for example PF_Err as a return type and PF_ParamIndex as
// a call argument, where the member checks do not reach.
KX_CHECK_TYPE(A_char, CHAR);
KX_CHECK_TYPE(A_long, INT32);
KX_CHECK_TYPE(A_short, INT16);
KX_CHECK_TYPE(A_u_char, UINT8);
KX_CHECK_TYPE(A_u_long, UINT32);
KX_CHECK_TYPE(A_u_short, UINT16);
KX_CHECK_TYPE(PF_Boolean, UINT8);
KX_CHECK_TYPE(PF_Cmd, INT32);
KX_CHECK_TYPE(PF_Err, INT32);
KX_CHECK_TYPE(PF_Field, INT32);
// The opacity limit 100 << 16 is 6553600, which a 16-bit type could not hold.
KX_CHECK_TYPE(PF_Fixed, INT32);
KX_CHECK_TYPE(PF_Handle, POINTER);
KX_CHECK_TYPE(PF_ModeFlags, INT32);
KX_CHECK_TYPE(PF_ParamFlags, INT32);
KX_CHECK_TYPE(PF_ParamIndex, INT32);
KX_CHECK_TYPE(PF_ParamType, INT32);
KX_CHECK_TYPE(PF_ParamUIFlags, INT32);
KX_CHECK_TYPE(PF_PixelFormat, INT32);
KX_CHECK_TYPE(PF_PixelPtr, POINTER);
KX_CHECK_TYPE(PF_PluginDataCB2, POINTER);
KX_CHECK_TYPE(PF_PluginDataPtr, POINTER);
KX_CHECK_TYPE(PF_ProgPtr, POINTER);
KX_CHECK_TYPE(PF_Quality, INT32);
KX_CHECK_TYPE(PF_TransferMode, INT32);
KX_CHECK_TYPE(PF_WorldFlags, INT32);
KX_CHECK_TYPE(SPErr, INT32);

// POINTER covers the width of a callback and not its signature; the compiler checks the arguments
// where the effect calls it. Records and their members are listed alphabetically.
KX_CHECK_MEMBER(PF_ANSICallbacks, sprintf, POINTER);

// The default is one byte while value is 32 bits, so RgbOnlyDef casts the one and not the other.
KX_CHECK_MEMBER(PF_CheckBoxDef, dephault, UINT8);
KX_CHECK_MEMBER_UNION(PF_CheckBoxDef, u);
KX_CHECK_MEMBER(PF_CheckBoxDef, u.nameptr, POINTER);
KX_CHECK_MEMBER(PF_CheckBoxDef, value, INT32);

KX_CHECK_MEMBER_TYPE(PF_CheckoutResult, max_result_rect, PF_LRect);
KX_CHECK_MEMBER_TYPE(PF_CheckoutResult, par, PF_RationalScale);
KX_CHECK_MEMBER(PF_CheckoutResult, ref_height, INT32);
KX_CHECK_MEMBER(PF_CheckoutResult, ref_width, INT32);

KX_CHECK_MEMBER(PF_CompositeMode, opacity, UINT8);
KX_CHECK_MEMBER(PF_CompositeMode, opacitySu, UINT16);
KX_CHECK_MEMBER(PF_CompositeMode, rand_seed, INT32);
KX_CHECK_MEMBER(PF_CompositeMode, rgb_only, UINT8);
KX_CHECK_MEMBER(PF_CompositeMode, xfer, INT32);

KX_CHECK_MEMBER(PF_FixedSliderDef, dephault, INT32);
// The display flags and the precision are 16-bit, unlike the 32-bit fixed-point values around
// them.
KX_CHECK_MEMBER(PF_FixedSliderDef, display_flags, INT16);
KX_CHECK_MEMBER(PF_FixedSliderDef, precision, INT16);
KX_CHECK_MEMBER(PF_FixedSliderDef, slider_max, INT32);
KX_CHECK_MEMBER(PF_FixedSliderDef, slider_min, INT32);
KX_CHECK_MEMBER(PF_FixedSliderDef, valid_max, INT32);
KX_CHECK_MEMBER(PF_FixedSliderDef, valid_min, INT32);
KX_CHECK_MEMBER(PF_FixedSliderDef, value, INT32);

KX_CHECK_MEMBER(PF_HandleSuite2, host_dispose_handle, POINTER);
KX_CHECK_MEMBER(PF_HandleSuite2, host_lock_handle, POINTER);
KX_CHECK_MEMBER(PF_HandleSuite2, host_new_handle, POINTER);
KX_CHECK_MEMBER(PF_HandleSuite2, host_unlock_handle, POINTER);

KX_CHECK_MEMBER(PF_InData, current_time, INT32);
KX_CHECK_MEMBER_TYPE(PF_InData, downsample_x, PF_RationalScale);
KX_CHECK_MEMBER_TYPE(PF_InData, downsample_y, PF_RationalScale);
KX_CHECK_MEMBER(PF_InData, effect_ref, POINTER);
KX_CHECK_MEMBER(PF_InData, field, INT32);
KX_CHECK_MEMBER_TYPE(PF_InData, inter, PF_InteractCallbacks);
KX_CHECK_MEMBER(PF_InData, pica_basicP, POINTER);
KX_CHECK_MEMBER(PF_InData, quality, INT32);
// Unsigned, while current_time and time_step are signed. CheckoutLayer in PreRender.cpp passes all
// three on as they are.
KX_CHECK_MEMBER(PF_InData, time_scale, UINT32);
KX_CHECK_MEMBER(PF_InData, time_step, INT32);
KX_CHECK_MEMBER(PF_InData, utils, POINTER);

KX_CHECK_MEMBER(PF_InteractCallbacks, add_param, POINTER);
KX_CHECK_MEMBER(PF_InteractCallbacks, checkin_param, POINTER);
KX_CHECK_MEMBER(PF_InteractCallbacks, checkout_param, POINTER);

// The edges go into WrapAdd and WrapSub, which take int32_t; wider edges would be narrowed there
// silently.
KX_CHECK_MEMBER(PF_LRect, bottom, INT32);
KX_CHECK_MEMBER(PF_LRect, left, INT32);
KX_CHECK_MEMBER(PF_LRect, right, INT32);
KX_CHECK_MEMBER(PF_LRect, top, INT32);

KX_CHECK_MEMBER(PF_LayerDef, data, POINTER);
KX_CHECK_MEMBER(PF_LayerDef, dephault, INT32);
KX_CHECK_MEMBER_TYPE(PF_LayerDef, extent_hint, PF_UnionableRect);
KX_CHECK_MEMBER(PF_LayerDef, height, INT32);
KX_CHECK_MEMBER(PF_LayerDef, origin_x, INT32);
KX_CHECK_MEMBER(PF_LayerDef, origin_y, INT32);
KX_CHECK_MEMBER_TYPE(PF_LayerDef, pix_aspect_ratio, PF_RationalScale);
KX_CHECK_MEMBER(PF_LayerDef, width, INT32);
KX_CHECK_MEMBER(PF_LayerDef, world_flags, INT32);

KX_CHECK_MEMBER(PF_OutData, my_version, UINT32);
KX_CHECK_MEMBER(PF_OutData, num_params, INT32);
KX_CHECK_MEMBER(PF_OutData, out_flags, INT32);
KX_CHECK_MEMBER(PF_OutData, out_flags2, INT32);
// The length is part of the shape, so a buffer of another size fails too.
KX_CHECK_MEMBER(PF_OutData, return_msg, Chars(256));

KX_CHECK_MEMBER(PF_ParamDef, flags, INT32);
// SetName writes a terminator after at most PF_MAX_EFFECT_PARAM_NAME_LEN characters, so with 32
// elements that limit may be 31 at most.
KX_CHECK_MEMBER(PF_ParamDef, name, Chars(32));
KX_CHECK_MEMBER(PF_ParamDef, param_type, INT32);
KX_CHECK_MEMBER_TYPE(PF_ParamDef, u, PF_ParamDefUnion);
KX_CHECK_MEMBER(PF_ParamDef, ui_flags, INT32);
KX_CHECK_MEMBER_UNION(PF_ParamDef, uu);
KX_CHECK_MEMBER(PF_ParamDef, uu.id, INT32);

KX_CHECK_MEMBER_TYPE(PF_ParamDefUnion, bd, PF_CheckBoxDef);
KX_CHECK_MEMBER_TYPE(PF_ParamDefUnion, fd, PF_FixedSliderDef);
KX_CHECK_MEMBER_TYPE(PF_ParamDefUnion, ld, PF_LayerDef);
KX_CHECK_MEMBER_TYPE(PF_ParamDefUnion, pd, PF_PopupDef);

KX_CHECK_MEMBER(PF_ParamUtilsSuite2, PF_UpdateParamUI, POINTER);

// The default and the number of choices are 16-bit, hence the A_short casts in TransferModeDef;
// value is 32-bit and needs none.
KX_CHECK_MEMBER(PF_PopupDef, dephault, INT16);
KX_CHECK_MEMBER(PF_PopupDef, num_choices, INT16);
KX_CHECK_MEMBER_UNION(PF_PopupDef, u);
KX_CHECK_MEMBER(PF_PopupDef, u.namesptr, POINTER);
KX_CHECK_MEMBER(PF_PopupDef, value, INT32);

KX_CHECK_MEMBER(PF_PreRenderCallbacks, checkout_layer, POINTER);

KX_CHECK_MEMBER(PF_PreRenderExtra, cb, POINTER);
KX_CHECK_MEMBER(PF_PreRenderExtra, input, POINTER);
KX_CHECK_MEMBER(PF_PreRenderExtra, output, POINTER);

KX_CHECK_MEMBER_TYPE(PF_PreRenderInput, output_request, PF_RenderRequest);

KX_CHECK_MEMBER_TYPE(PF_PreRenderOutput, max_result_rect, PF_LRect);
// StoreRecord puts a PF_Handle here, which is checked as a 64-bit pointer above.
KX_CHECK_MEMBER(PF_PreRenderOutput, pre_render_data, POINTER);
KX_CHECK_MEMBER_TYPE(PF_PreRenderOutput, result_rect, PF_LRect);

// The signs differ, so RatioOf converts each part to double before dividing: -1 over 2 gives -0.5,
// whereas integer arithmetic would first turn -1 into 4294967295.
KX_CHECK_MEMBER(PF_RationalScale, den, UINT32);
KX_CHECK_MEMBER(PF_RationalScale, num, INT32);

KX_CHECK_MEMBER_TYPE(PF_RenderRequest, rect, PF_LRect);

KX_CHECK_MEMBER(PF_SmartRenderCallbacks, checkin_layer_pixels, POINTER);
KX_CHECK_MEMBER(PF_SmartRenderCallbacks, checkout_layer_pixels, POINTER);
KX_CHECK_MEMBER(PF_SmartRenderCallbacks, checkout_output, POINTER);

KX_CHECK_MEMBER(PF_SmartRenderExtra, cb, POINTER);
KX_CHECK_MEMBER(PF_SmartRenderExtra, input, POINTER);

// The same request type as in PF_PreRenderInput, so one check of its rect serves both stages.
KX_CHECK_MEMBER_TYPE(PF_SmartRenderInput, output_request, PF_RenderRequest);
KX_CHECK_MEMBER(PF_SmartRenderInput, pre_render_data, POINTER);

KX_CHECK_MEMBER_TYPE(PF_UtilCallbacks, ansi, PF_ANSICallbacks);
KX_CHECK_MEMBER(PF_UtilCallbacks, copy, POINTER);
KX_CHECK_MEMBER(PF_UtilCallbacks, fill, POINTER);

KX_CHECK_MEMBER(PF_WorldSuite2, PF_DisposeWorld, POINTER);
KX_CHECK_MEMBER(PF_WorldSuite2, PF_GetPixelFormat, POINTER);
KX_CHECK_MEMBER(PF_WorldSuite2, PF_NewWorld, POINTER);

KX_CHECK_MEMBER(PF_WorldTransformSuite1, transfer_rect, POINTER);

KX_CHECK_MEMBER(SPBasicSuite, AcquireSuite, POINTER);
KX_CHECK_MEMBER(SPBasicSuite, ReleaseSuite, POINTER);
