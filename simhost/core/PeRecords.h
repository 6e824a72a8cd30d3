// The PE/COFF records the module check reads, under the names of
// Microsoft's PE format (IMAGE_DOS_HEADER, IMAGE_FILE_HEADER,
// IMAGE_OPTIONAL_HEADER64, IMAGE_SECTION_HEADER): a Linux build has no
// system header for them. Only the fields read are named; the layout is the
// format's, checked by the sizes below.
#pragma once

#include <cstdint>

namespace simhost {

inline constexpr uint16_t PE_MACHINE_AMD64 = 0x8664;
inline constexpr uint16_t PE_MACHINE_I386 = 0x14c;
inline constexpr uint16_t PE_MACHINE_ARMNT = 0x1c4;
inline constexpr uint16_t PE_MACHINE_ARM64 = 0xaa64;
inline constexpr uint16_t PE_FILE_DLL = 0x2000;     // in Characteristics
inline constexpr uint16_t PE32_PLUS_MAGIC = 0x20b;  // the optional header's
inline constexpr unsigned char PE_SIGNATURE[4] = {'P', 'E', 0, 0};

// The DOS header: where the PE header lies.
struct PeDosHeader {
  uint16_t e_magic;  // "MZ"
  uint8_t unread[58];
  uint32_t e_lfanew;
};

// The signature and the COFF file header after it.
struct PeFileHeader {
  unsigned char signature[4];
  uint16_t Machine;
  uint16_t NumberOfSections;
  uint32_t TimeDateStamp;
  uint32_t PointerToSymbolTable;
  uint32_t NumberOfSymbols;
  uint16_t SizeOfOptionalHeader;
  uint16_t Characteristics;
};

// PE32+'s optional header up to its data directories: the least a 64-bit
// module's may be.
struct PeOptionalHeader64 {
  uint16_t Magic;
  uint8_t MajorLinkerVersion;
  uint8_t MinorLinkerVersion;
  uint32_t SizeOfCode;
  uint32_t SizeOfInitializedData;
  uint32_t SizeOfUninitializedData;
  uint32_t AddressOfEntryPoint;
  uint32_t BaseOfCode;
  uint64_t ImageBase;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint16_t MajorOperatingSystemVersion;
  uint16_t MinorOperatingSystemVersion;
  uint16_t MajorImageVersion;
  uint16_t MinorImageVersion;
  uint16_t MajorSubsystemVersion;
  uint16_t MinorSubsystemVersion;
  uint32_t Win32VersionValue;
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t CheckSum;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint64_t SizeOfStackReserve;
  uint64_t SizeOfStackCommit;
  uint64_t SizeOfHeapReserve;
  uint64_t SizeOfHeapCommit;
  uint32_t LoaderFlags;
  uint32_t NumberOfRvaAndSizes;
};

struct PeSectionHeader {
  char Name[8];  // not terminated when all 8 are used
  uint32_t VirtualSize;
  uint32_t VirtualAddress;
  uint32_t SizeOfRawData;
  uint32_t PointerToRawData;
  uint32_t PointerToRelocations;
  uint32_t PointerToLinenumbers;
  uint16_t NumberOfRelocations;
  uint16_t NumberOfLinenumbers;
  uint32_t Characteristics;
};

static_assert(sizeof(PeDosHeader) == 64);
static_assert(sizeof(PeFileHeader) == 24);
static_assert(sizeof(PeOptionalHeader64) == 112);
static_assert(sizeof(PeSectionHeader) == 40);

}  // namespace simhost
