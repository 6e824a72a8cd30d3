#include "host/SuiteCache.h"

#include "HostApi.h"
#include "host/HostError.h"

namespace kx {
namespace {

// Names are held as characters, not pointers, so that the table needs no
// relocation and stays in read-only memory.
struct SuiteSlot {
  std::array<char, 32> name;
  int32_t version;
};

consteval std::array<char, 32> SlotName(const char* name) {
  std::array<char, 32> characters{};
  for (std::size_t i = 0; name[i] != '\0' && i + 1 < characters.size(); ++i)
    characters[i] = name[i];
  return characters;
}

// One row per slot, in the order the cache releases them.
enum : std::size_t { PARAM_UTILS_2, HANDLE_2, WORLD_TRANSFORM_1, WORLD_2 };
constexpr std::array<SuiteSlot, 4> SUITE_SLOTS = {{
    {SlotName(kPFParamUtilsSuite), kPFParamUtilsSuiteVersion2},
    {SlotName(kPFHandleSuite), kPFHandleSuiteVersion2},
    {SlotName(kPFWorldTransformSuite), kPFWorldTransformSuiteVersion1},
    {SlotName(kPFWorldSuite), kPFWorldSuiteVersion2},
}};

}  // namespace

SuiteCache::SuiteCache(SPBasicSuite* basic_suite) : basic_suite_(basic_suite) {
  if (basic_suite_ == nullptr)
    ThrowHostError(PF_Err_BAD_CALLBACK_PARAM);
}

SuiteCache::~SuiteCache() {
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    if (slots_[slot] == nullptr)
      continue;
    // A destructor must not throw, and the command's result is already
    // decided: a failing release changes nothing the effect can act on.
    try {
      basic_suite_->ReleaseSuite(SUITE_SLOTS[slot].name.data(), SUITE_SLOTS[slot].version);
    } catch (...) {
    }
  }
}

const void* SuiteCache::Acquire(std::size_t slot) {
  if (slots_[slot] != nullptr)
    return slots_[slot];
  const void* suite = nullptr;
  const SPErr err =
      basic_suite_->AcquireSuite(SUITE_SLOTS[slot].name.data(), SUITE_SLOTS[slot].version, &suite);
  if (err != 0 || suite == nullptr)
    ThrowHostError(PF_Err_BAD_CALLBACK_PARAM);
  slots_[slot] = suite;
  return suite;
}

const PF_ParamUtilsSuite2* SuiteCache::ParamUtilsSuite2() {
  return static_cast<const PF_ParamUtilsSuite2*>(Acquire(PARAM_UTILS_2));
}
const PF_HandleSuite2* SuiteCache::HandleSuite2() {
  return static_cast<const PF_HandleSuite2*>(Acquire(HANDLE_2));
}
const PF_WorldTransformSuite1* SuiteCache::WorldTransformSuite1() {
  return static_cast<const PF_WorldTransformSuite1*>(Acquire(WORLD_TRANSFORM_1));
}
const PF_WorldSuite2* SuiteCache::WorldSuite2() {
  return static_cast<const PF_WorldSuite2*>(Acquire(WORLD_2));
}

}  // namespace kx
