/*
 * Takes one registration call from the effect, logs its arguments and appends them to the list in
 * HostCore. The log entry comes first, and a fault it returns ends the call before anything is
 * stored. The texts are copied into strings, so the stored record does not depend on the effect's
 * buffers.
 */
#include "simhost/core/RegistrationService.h"

#include <mutex>
#include <string>
#include <utility>

namespace simhost {
namespace {

const char* Chars(const A_u_char* text) {
  return reinterpret_cast<const char*>(text);
}
// Null becomes an empty string, because building a std::string from a null pointer is undefined.
// The stored record therefore cannot tell null from empty.
std::string String(const A_u_char* text) {
  return text ? Chars(text) : "";
}

}  // namespace

RegistrationService::RegistrationService(CommandLog& log, HostCore& core, PF_PluginDataPtr opaque)
    : log_(log), core_(core), opaque_(opaque) {}

PF_Err RegistrationService::Register(PF_PluginDataPtr in_ptr, const A_u_char* name,
                                     const A_u_char* match_name, const A_u_char* category,
                                     const A_u_char* entry_point_name, A_long kind, A_long major,
                                     A_long minor, A_long reserved_info,
                                     const A_u_char* support_url) {
  auto fault = log_.Enter({"PF_PluginDataCB2",
                           {{"name", TextValue(Chars(name))},
                            {"match_name", TextValue(Chars(match_name))},
                            {"category", TextValue(Chars(category))},
                            {"entry_point", TextValue(Chars(entry_point_name))},
                            {"kind", Hex{static_cast<uint32_t>(kind)}},
                            {"api", Version{major, minor}},
                            {"reserved_info", int64_t{reserved_info}},
                            {"support_url", TextValue(Chars(support_url))}}},
                          {.can_fail = true});
  if (fault)
    return fault->code;
  // A foreign pointer is reported but not refused: the record is still stored, with in_ptr_matches
  // false, and the call returns PF_Err_NONE.
  if (in_ptr != opaque_)
    log_.Problem("registration callback with an opaque pointer that is not the host's");
  Registration r;
  r.in_ptr = in_ptr;
  r.in_ptr_matches = in_ptr == opaque_;
  r.name = String(name);
  r.match_name = String(match_name);
  r.category = String(category);
  r.entry_point_name = String(entry_point_name);
  r.kind = kind;
  r.api_version_major = major;
  r.api_version_minor = minor;
  r.reserved_info = reserved_info;
  r.support_url = String(support_url);
  // The record is built before locking, so mu is held only for the append.
  std::lock_guard lock(core_.mu);
  core_.registrations.push_back(std::move(r));
  return PF_Err_NONE;
}

}  // namespace simhost
