// Counts heap allocations made by the loaded effect. The benchmark program
// replaces malloc and its relatives (operator new reaches them too); while
// attribution is on for a thread, each allocation walks its own stack and
// is charged to the innermost frame that lies either in the effect's module
// or in this program (the simulated host). Frames of the C and C++ runtime
// are passed over, so a std::string that the host builds inside libstdc++
// is the host's. Walking the stack is slow: attribute only in runs that
// count, never in runs that time.
#pragma once

#include <cstdint>

namespace kx_bench {

struct AllocationCounts {
  int64_t effect = 0;  // innermost owner: the effect's module
  int64_t host = 0;    // innermost owner: the benchmark program (simulated host)
  int64_t other = 0;   // no frame of either (the runtime on its own)
};

// Charges allocations to the module that holds `address_in_module` (the
// effect's MainEntry). Call once, after the module is loaded.
void SetEffectModule(const void* address_in_module);

// Attribution on the calling thread while it lives; the counts it gathered
// are read with Counts().
class AttributeAllocations {
 public:
  AttributeAllocations();
  ~AttributeAllocations();
  AttributeAllocations(const AttributeAllocations&) = delete;
  AttributeAllocations& operator=(const AttributeAllocations&) = delete;
  AllocationCounts Counts() const;
};

}  // namespace kx_bench
