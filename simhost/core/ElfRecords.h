// The 64-bit ELF records the module check reads (the System V ABI's
// Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr and their constants): the system's
// <elf.h>. A Windows build has none, yet still checks ELF files
// (ModuleFileProblem takes either format); it declares the few records and
// constants read, under the same names and with the same layout.
#pragma once

#if __has_include(<elf.h>)
#include <elf.h>
#else
#include <cstdint>

inline constexpr int EI_NIDENT = 16;
inline constexpr int EI_CLASS = 4;
inline constexpr int EI_DATA = 5;
inline constexpr const char* ELFMAG = "\177ELF";
inline constexpr int SELFMAG = 4;
inline constexpr uint8_t ELFCLASS64 = 2;
inline constexpr uint8_t ELFDATA2LSB = 1;
inline constexpr uint16_t ET_DYN = 3;
inline constexpr uint16_t EM_386 = 3;
inline constexpr uint16_t EM_ARM = 40;
inline constexpr uint16_t EM_X86_64 = 62;
inline constexpr uint16_t EM_AARCH64 = 183;
inline constexpr uint16_t EM_RISCV = 243;
inline constexpr uint32_t PT_LOAD = 1;
inline constexpr uint32_t SHT_NULL = 0;
inline constexpr uint32_t SHT_NOBITS = 8;

struct Elf64_Ehdr {
  unsigned char e_ident[EI_NIDENT];
  uint16_t e_type;
  uint16_t e_machine;
  uint32_t e_version;
  uint64_t e_entry;
  uint64_t e_phoff;
  uint64_t e_shoff;
  uint32_t e_flags;
  uint16_t e_ehsize;
  uint16_t e_phentsize;
  uint16_t e_phnum;
  uint16_t e_shentsize;
  uint16_t e_shnum;
  uint16_t e_shstrndx;
};

struct Elf64_Phdr {
  uint32_t p_type;
  uint32_t p_flags;
  uint64_t p_offset;
  uint64_t p_vaddr;
  uint64_t p_paddr;
  uint64_t p_filesz;
  uint64_t p_memsz;
  uint64_t p_align;
};

struct Elf64_Shdr {
  uint32_t sh_name;
  uint32_t sh_type;
  uint64_t sh_flags;
  uint64_t sh_addr;
  uint64_t sh_offset;
  uint64_t sh_size;
  uint32_t sh_link;
  uint32_t sh_info;
  uint64_t sh_addralign;
  uint64_t sh_entsize;
};
#endif

// The sizes the ABI gives them, which the headers of a file must declare.
static_assert(sizeof(Elf64_Ehdr) == 64);
static_assert(sizeof(Elf64_Phdr) == 56);
static_assert(sizeof(Elf64_Shdr) == 64);
