#include "Composite/Registration.h"

#include <cstring>
#include <string_view>

#include "Composite/ExceptionGuard.h"
#include "Composite/Identity.h"

namespace kx {
namespace {

const A_u_char* HostString(const char* text) {
  return reinterpret_cast<const A_u_char*>(text);
}

constexpr const char* ABOUT_FORMAT = "%s\r%s, v%d.%d  (%s)\r%s%s";
constexpr std::size_t ABOUT_BUFFER_SIZE = 256;

constexpr std::size_t DecimalDigits(A_long value) {
  std::size_t digits = value < 0 ? 2 : 1;
  for (A_long rest = value / 10; rest != 0; rest /= 10)
    ++digits;
  return digits;
}

// Length of the About text before the earlier message is appended: the
// literal characters of ABOUT_FORMAT plus its first six arguments.
constexpr std::size_t ABOUT_PREFIX_LENGTH =
    std::string_view("\r, v.  ()\r").size() + std::string_view(ABOUT_FAMILY).size() +
    std::string_view(EFFECT_NAME).size() + DecimalDigits(ABOUT_MAJOR) + DecimalDigits(ABOUT_MINOR) +
    std::string_view(ABOUT_PLATFORM).size() + std::string_view(ABOUT_DESCRIPTION).size();
static_assert(ABOUT_PREFIX_LENGTH < ABOUT_BUFFER_SIZE);

}  // namespace

PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                SPBasicSuite*, const char*, const char*) {
  if (inPluginDataCallBackPtr == nullptr)
    return PF_Err_BAD_CALLBACK_PARAM;
  // The host's callback may throw (out of memory, among others): the same
  // guard as MainEntry's turns that into a code.
  return Guarded([&] {
    return inPluginDataCallBackPtr(inPtr, HostString(EFFECT_NAME), HostString(MATCH_NAME),
                                   HostString(CATEGORY), HostString(ENTRY_POINT_NAME), KIND,
                                   API_VERSION_MAJOR, API_VERSION_MINOR, RESERVED_INFO_REGISTRATION,
                                   HostString(SUPPORT_URL));
  });
}

PF_Err GlobalSetup(PF_OutData* out_data) {
  out_data->my_version = EFFECT_VERSION;
  out_data->out_flags |= OUT_FLAGS;
  out_data->out_flags2 |= OUT_FLAGS2;
  return PF_Err_NONE;
}

PF_Err About(const PF_InData* in_data, PF_OutData* out_data) {
  // The host's sprintf takes no length, so the earlier message is cut before
  // formatting: the text then fits the buffer by construction and holds
  // exactly the first 255 characters of the combined text.
  char earlier[ABOUT_BUFFER_SIZE] = {};
  const std::size_t room = ABOUT_BUFFER_SIZE - 1 - ABOUT_PREFIX_LENGTH;
  const void* end = std::memchr(out_data->return_msg, '\0', sizeof(out_data->return_msg));
  const std::size_t held =
      end != nullptr
          ? static_cast<std::size_t>(static_cast<const char*>(end) - out_data->return_msg)
          : sizeof(out_data->return_msg);
  std::memcpy(earlier, out_data->return_msg, held < room ? held : room);

  char text[ABOUT_BUFFER_SIZE] = {};
  in_data->utils->ansi.sprintf(text, ABOUT_FORMAT, ABOUT_FAMILY, EFFECT_NAME, ABOUT_MAJOR,
                               ABOUT_MINOR, ABOUT_PLATFORM, ABOUT_DESCRIPTION, earlier);
  text[ABOUT_BUFFER_SIZE - 1] = '\0';
  in_data->utils->ansi.sprintf(out_data->return_msg, "%s", text);
  return PF_Err_NONE;
}

}  // namespace kx
