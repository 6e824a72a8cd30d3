#include "bench/AllocationHook.h"

#include <link.h>
#include <unwind.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// glibc's own allocator, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace kx_bench {
namespace {

// The executable code of one loaded object.
struct CodeRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  bool Holds(uintptr_t pc) const { return pc >= begin && pc < end; }
};

// Set once before any attribution starts, then only read.
CodeRange g_effect;
CodeRange g_program;

thread_local bool t_attributing = false;
thread_local bool t_in_hook = false;  // the stack walk must not count itself
thread_local AllocationCounts t_counts;

// The executable segment of the loaded object whose code holds `address`.
CodeRange RangeOf(const void* address) {
  struct Search {
    uintptr_t address;
    CodeRange range;
  } search{reinterpret_cast<uintptr_t>(address), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& h = object->dlpi_phdr[i];
          const CodeRange segment{object->dlpi_addr + h.p_vaddr,
                                  object->dlpi_addr + h.p_vaddr + h.p_memsz};
          if (h.p_type == PT_LOAD && (h.p_flags & PF_X) != 0 && segment.Holds(s->address)) {
            s->range = segment;
            return 1;  // found: stop
          }
        }
        return 0;
      },
      &search);
  return search.range;
}

enum class Owner { UNKNOWN, EFFECT, HOST };

struct Walk {
  Owner owner = Owner::UNKNOWN;
};

_Unwind_Reason_Code Step(_Unwind_Context* context, void* data) {
  auto* walk = static_cast<Walk*>(data);
  const uintptr_t pc = _Unwind_GetIP(context);
  if (g_effect.Holds(pc)) {
    walk->owner = Owner::EFFECT;
    return _URC_END_OF_STACK;
  }
  if (g_program.Holds(pc)) {
    walk->owner = Owner::HOST;
    return _URC_END_OF_STACK;
  }
  return _URC_NO_REASON;
}

// Called by the replacements only, so that the two innermost frames are
// this hook's own (Count, then malloc or a relative) and the third is the
// allocation's caller.
__attribute__((noinline)) void Count() {
  if (!t_attributing || t_in_hook)
    return;
  t_in_hook = true;
  struct Frames {
    Walk walk;
    int skip = 2;
  } frames;
  _Unwind_Backtrace(
      [](_Unwind_Context* context, void* data) {
        auto* f = static_cast<Frames*>(data);
        if (f->skip > 0) {
          --f->skip;
          return _URC_NO_REASON;
        }
        return Step(context, &f->walk);
      },
      &frames);
  switch (frames.walk.owner) {
    case Owner::EFFECT:
      ++t_counts.effect;
      break;
    case Owner::HOST:
      ++t_counts.host;
      break;
    case Owner::UNKNOWN:
      ++t_counts.other;
      break;
  }
  t_in_hook = false;
}

}  // namespace

void SetEffectModule(const void* address_in_module) {
  g_effect = RangeOf(address_in_module);
  g_program = RangeOf(reinterpret_cast<const void*>(&SetEffectModule));
}

AttributeAllocations::AttributeAllocations() {
  t_counts = {};
  t_attributing = true;
}

AttributeAllocations::~AttributeAllocations() {
  t_attributing = false;
}

AllocationCounts AttributeAllocations::Counts() const {
  return t_counts;
}

}  // namespace kx_bench

// The replacements. operator new and the containers of the C++ library call
// malloc, so these see every allocation of the process.
extern "C" {

void* malloc(std::size_t size) {
  kx_bench::Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  kx_bench::Count();
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  kx_bench::Count();
  return __libc_realloc(p, size);
}

void free(void* p) {
  __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
  kx_bench::Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  kx_bench::Count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  kx_bench::Count();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr)
    return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
