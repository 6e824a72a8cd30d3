/*
 * Finds out from a file's headers why it could not be loaded as a module, and says so in one line;
 * an empty string means that none of the checks failed. ModuleFileProblem first rules out paths
 * that are not readable regular files, then hands the first bytes to CheckElf or CheckPe, as the
 * wanted format says. Both walk from the fixed header to the tables it points at, and from those
 * to the byte ranges the tables name. The order at each step matters: Inside tests a range against
 * the file size, then FileBytes::Read fetches it, then the Le readers pick out fields, and these
 * do no bounds check of their own.
 */
#include "simhost/ModuleFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace simhost {
namespace {

namespace fs = std::filesystem;

// The machine this host runs modules for, in each format's numbering.
constexpr uint16_t ELF_MACHINE_X86_64 = 62;
constexpr uint16_t PE_MACHINE_AMD64 = 0x8664;

// Offsets and sizes of the 64-bit ELF structures (the System V ABI's
// Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr), read little-endian.
constexpr uint64_t ELF_HEADER_SIZE = 64;
constexpr uint64_t ELF_PROGRAM_HEADER_SIZE = 56;
constexpr uint64_t ELF_SECTION_HEADER_SIZE = 64;
constexpr uint8_t ELF_CLASS_64 = 2;
constexpr uint8_t ELF_DATA_LITTLE_ENDIAN = 1;
constexpr uint16_t ELF_TYPE_SHARED = 3;
constexpr uint32_t ELF_SEGMENT_LOAD = 1;
constexpr uint32_t ELF_SECTION_NULL = 0;
constexpr uint32_t ELF_SECTION_NOBITS = 8;

// Offsets of the PE/COFF structures (Microsoft's PE format: the DOS header's
// e_lfanew, the COFF file header after "PE\0\0", the PE32+ optional header,
// the section table).
constexpr uint64_t DOS_HEADER_SIZE = 64;
constexpr uint64_t DOS_LFANEW = 0x3c;
constexpr uint64_t COFF_HEADER_SIZE = 24;  // with the signature
constexpr uint64_t PE32_PLUS_MIN_OPTIONAL_HEADER = 112;
constexpr uint16_t PE32_PLUS_MAGIC = 0x20b;
constexpr uint16_t COFF_DLL = 0x2000;
constexpr uint64_t PE_SECTION_HEADER_SIZE = 40;

// Goes from the last byte to the first, so the lowest address ends up as the lowest byte whatever
// the host's byte order. The bytes 3e 00 at width 2 give 0, then 0 << 8 | 0x3e = 62. The caller
// makes sure that `at + width` stays within `bytes`.
uint64_t Le(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;)
    value = value << 8 | bytes[at + i];
  return value;
}
uint16_t Le16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(Le(b, at, 2));
}
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint32_t>(Le(b, at, 4));
}
uint64_t Le64(const std::vector<uint8_t>& b, std::size_t at) {
  return Le(b, at, 8);
}

// `length` bytes at `offset` lie inside a file of `size` bytes; no overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  // Subtracting after the first test cannot wrap, whereas `offset + length` could: an offset of
  // 2^64 - 1 with length 2 would sum to 1 and seem to fit. With a size of 100, offset 90 and
  // length 10 fit exactly, and length 11 does not.
  return offset <= size && length <= size - offset;
}

// The second number in the text is one past the last byte: offset 4096 and length 512 read as
// "bytes 4096 to 4608".
std::string PastTheEnd(const std::string& what, uint64_t offset, uint64_t length, uint64_t size) {
  return "truncated: " + what + " (bytes " + std::to_string(offset) + " to " +
         std::to_string(offset + length) + ") ends past the end of the file (" +
         std::to_string(size) + " bytes)";
}

// The longest result is "0x", 16 digits and the zero byte, 19 characters, so 24 are enough.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

const char* ElfMachineName(uint16_t machine) {
  switch (machine) {
    case 3:
      return "x86 (32-bit)";
    case 40:
      return "ARM";
    case 183:
      return "arm64";
    case 243:
      return "RISC-V";
    default:
      return nullptr;
  }
}

const char* PeMachineName(uint16_t machine) {
  switch (machine) {
    case 0x14c:
      return "x86 (32-bit)";
    case 0x1c4:
      return "ARM";
    case 0xaa64:
      return "arm64";
    default:
      return nullptr;
  }
}

// A machine without a name is still reported by number, so 8 becomes "machine 0x8".
std::string MachineText(uint16_t machine, const char* name) {
  return name ? std::string(name) : "machine " + Hex(machine);
}

// The file's bytes, read where the headers point.
class FileBytes {
 public:
  FileBytes(const fs::path& path, uint64_t size) : in_(path, std::ios::binary), size_(size) {}
  bool open() const { return static_cast<bool>(in_); }
  uint64_t size() const { return size_; }
  // The `length` bytes at `offset`, which the caller has checked lie inside.
  bool Read(uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
    // Allocates `length` bytes before reading, so a length taken from a header has to pass Inside
    // first, or a corrupt file could ask for a huge buffer.
    out.assign(static_cast<std::size_t>(length), 0);
    // A failed read leaves error bits on the stream, and seekg would then do nothing.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    // Getting fewer bytes than asked counts as failure, for instance when the file has shrunk
    // since its size was taken.
    return static_cast<bool>(
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length)));
  }

 private:
  std::ifstream in_;
  uint64_t size_;
};

constexpr const char* CANNOT_READ = "cannot read the file";

// `start` holds fewer than four bytes for a very small file, so the length is tested before the
// bytes are.
bool IsElf(const std::vector<uint8_t>& start) {
  return start.size() >= 4 && start[0] == 0x7f && start[1] == 'E' && start[2] == 'L' &&
         start[3] == 'F';
}
bool IsMz(const std::vector<uint8_t>& start) {
  return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z';
}

// Works from the ELF header to the program headers, which the loader uses, and then to the section
// headers, which may be absent. `start` serves to tell the format; the header is read again in
// full.
std::string CheckElf(FileBytes& file, const std::vector<uint8_t>& start) {
  const uint64_t size = file.size();
  if (!IsElf(start)) {
    return IsMz(start) ? "a Windows module, not an ELF shared library"
                       : "not an ELF shared library (no ELF header)";
  }
  if (size < ELF_HEADER_SIZE)
    return "truncated: the ELF header is incomplete (" + std::to_string(size) + " of 64 bytes)";
  std::vector<uint8_t> h;
  if (!file.Read(0, ELF_HEADER_SIZE, h))
    return CANNOT_READ;
  // Class and byte order are single bytes and have to be settled first: the offsets used below are
  // those of the 64-bit layout, and Le reads little-endian. A big-endian header would otherwise be
  // reported with a scrambled machine number.
  if (h[4] != ELF_CLASS_64)
    return "a 32-bit ELF module; this host loads 64-bit x86-64 modules";
  if (h[5] != ELF_DATA_LITTLE_ENDIAN)
    return "a big-endian ELF module; this host loads x86-64 modules";
  const uint16_t machine = Le16(h, 18);
  if (machine != ELF_MACHINE_X86_64)
    return "an ELF module for " + MachineText(machine, ElfMachineName(machine)) + ", not x86-64";
  if (Le16(h, 16) != ELF_TYPE_SHARED)
    return "an ELF file of type " + std::to_string(Le16(h, 16)) + ", not a shared library";

  const uint64_t ph_offset = Le64(h, 32);
  const uint16_t ph_size = Le16(h, 54), ph_count = Le16(h, 56);
  if (ph_count == 0)
    return "corrupt: no program headers, nothing to load";
  // The loop below steps by the fixed 56 bytes, so another entry size would make it read fields
  // from the wrong places.
  if (ph_size != ELF_PROGRAM_HEADER_SIZE)
    return "corrupt: program headers of " + std::to_string(ph_size) + " bytes, not 56";
  if (!Inside(ph_offset, uint64_t{ph_count} * ph_size, size))
    return PastTheEnd("the program header table", ph_offset, uint64_t{ph_count} * ph_size, size);
  std::vector<uint8_t> ph;
  if (!file.Read(ph_offset, uint64_t{ph_count} * ph_size, ph))
    return CANNOT_READ;
  int loads = 0;
  for (std::size_t i = 0; i < ph_count; ++i) {
    const std::size_t at = i * ELF_PROGRAM_HEADER_SIZE;
    const uint32_t type = Le32(ph, at);
    const uint64_t offset = Le64(ph, at + 8), file_size = Le64(ph, at + 32),
                   memory_size = Le64(ph, at + 40);
    const std::string what = (type == ELF_SEGMENT_LOAD ? "loadable segment " : "segment ") +
                             std::to_string(i + 1) + " of " + std::to_string(ph_count);
    // A segment with no bytes in the file takes nothing from it, so its offset is not held against
    // the file size.
    if (file_size != 0 && !Inside(offset, file_size, size))
      return PastTheEnd(what, offset, file_size, size);
    if (type == ELF_SEGMENT_LOAD) {
      ++loads;
      // The opposite is normal: 0x200 bytes in the file and 0x300 in memory means that the last
      // 0x100 are zero-filled, as for uninitialised data.
      if (file_size > memory_size)
        return "corrupt: " + what + " holds more bytes in the file than in memory";
    }
  }
  if (loads == 0)
    return "corrupt: no loadable segment";

  const uint64_t sh_offset = Le64(h, 40);
  const uint16_t sh_size = Le16(h, 58), sh_count = Le16(h, 60);
  // Loading goes by the program headers, so a module stripped of its section headers is accepted
  // here.
  if (sh_offset == 0 || sh_count == 0)
    return {};
  if (sh_size != ELF_SECTION_HEADER_SIZE)
    return "corrupt: section headers of " + std::to_string(sh_size) + " bytes, not 64";
  if (!Inside(sh_offset, uint64_t{sh_count} * sh_size, size))
    return PastTheEnd("the section header table", sh_offset, uint64_t{sh_count} * sh_size, size);
  std::vector<uint8_t> sh;
  if (!file.Read(sh_offset, uint64_t{sh_count} * sh_size, sh))
    return CANNOT_READ;
  // These ranges can reveal a cut-off file whose loadable segments are all complete, since
  // sections may lie beyond the last segment. Sections are numbered from 0, as ELF numbers them,
  // while the segments above are numbered from 1.
  for (std::size_t i = 0; i < sh_count; ++i) {
    const std::size_t at = i * ELF_SECTION_HEADER_SIZE;
    const uint32_t type = Le32(sh, at + 4);
    const uint64_t offset = Le64(sh, at + 24), length = Le64(sh, at + 32);
    // Neither kind occupies file bytes. A NOBITS section such as .bss has a length that counts
    // memory only and may well exceed the file.
    if (type == ELF_SECTION_NULL || type == ELF_SECTION_NOBITS)
      continue;
    if (!Inside(offset, length, size))
      return PastTheEnd("section " + std::to_string(i) + " of " + std::to_string(sh_count), offset,
                        length, size);
  }
  return {};
}

// Follows the chain of a DLL: the DOS header gives the offset of the PE header, the optional
// header comes right after that, and the section table after the optional header. Each link is
// checked before the next offset is worked out from it.
std::string CheckPe(FileBytes& file, const std::vector<uint8_t>& start) {
  const uint64_t size = file.size();
  if (!IsMz(start)) {
    return IsElf(start) ? "an ELF module, not a Windows module"
                        : "not a Windows module (no MZ header)";
  }
  if (size < DOS_HEADER_SIZE)
    return "truncated: the DOS header is incomplete (" + std::to_string(size) + " of 64 bytes)";
  std::vector<uint8_t> dos;
  if (!file.Read(0, DOS_HEADER_SIZE, dos))
    return CANNOT_READ;
  // The field has 32 bits but is kept in 64, so adding the header sizes to it further down cannot
  // wrap.
  const uint64_t pe = Le32(dos, DOS_LFANEW);
  if (!Inside(pe, COFF_HEADER_SIZE, size))
    return PastTheEnd("the PE header", pe, COFF_HEADER_SIZE, size);
  std::vector<uint8_t> coff;
  if (!file.Read(pe, COFF_HEADER_SIZE, coff))
    return CANNOT_READ;
  if (coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0)
    return "not a Windows module (no PE signature)";
  // Offsets here count from the signature, so they are 4 higher than in the COFF header itself:
  // machine at 4, section count at 6, optional header size at 20, characteristics at 22.
  const uint16_t machine = Le16(coff, 4);
  if (machine != PE_MACHINE_AMD64)
    return "a Windows module for " + MachineText(machine, PeMachineName(machine)) + ", not x86-64";
  const uint16_t section_count = Le16(coff, 6), optional_size = Le16(coff, 20);
  if ((Le16(coff, 22) & COFF_DLL) == 0)
    return "a Windows program, not a DLL";
  // Besides refusing a malformed header, this guarantees that the fields read from `opt` at 0 and
  // 60 exist.
  if (optional_size < PE32_PLUS_MIN_OPTIONAL_HEADER)
    return "corrupt: an optional header of " + std::to_string(optional_size) + " bytes";
  const uint64_t optional = pe + COFF_HEADER_SIZE;
  if (!Inside(optional, optional_size, size))
    return PastTheEnd("the optional header", optional, optional_size, size);
  std::vector<uint8_t> opt;
  if (!file.Read(optional, optional_size, opt))
    return CANNOT_READ;
  if (Le16(opt, 0) != PE32_PLUS_MAGIC)
    return "a 32-bit Windows module; this host loads 64-bit x86-64 modules";
  const uint32_t headers_size = Le32(opt, 60);
  if (!Inside(0, headers_size, size))
    return PastTheEnd("the headers", 0, headers_size, size);

  if (section_count == 0)
    return "corrupt: no sections, nothing to load";
  // The table's place depends on the declared optional header size, not on a constant. With the PE
  // header at 128 and an optional header of 240 bytes, it starts at 128 + 24 + 240 = 392; three
  // sections then take 120 bytes, up to 512.
  const uint64_t table = optional + optional_size;
  const uint64_t table_size = uint64_t{section_count} * PE_SECTION_HEADER_SIZE;
  if (!Inside(table, table_size, size))
    return PastTheEnd("the section table", table, table_size, size);
  std::vector<uint8_t> sections;
  if (!file.Read(table, table_size, sections))
    return CANNOT_READ;
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t at = i * PE_SECTION_HEADER_SIZE;
    // A name of exactly eight characters has no zero byte, so the loop stops at eight as well as
    // at a zero.
    std::string name;
    for (std::size_t c = 0; c < 8 && sections[at + c] != 0; ++c)
      name += static_cast<char>(sections[at + c]);
    const uint64_t raw_size = Le32(sections, at + 16), raw_offset = Le32(sections, at + 20);
    // A section of uninitialised data has a raw size of 0, and its raw offset then means nothing.
    if (raw_size != 0 && !Inside(raw_offset, raw_size, size))
      return PastTheEnd("section " + std::to_string(i + 1) + " (" + name + ")", raw_offset,
                        raw_size, size);
  }
  return {};
}

}  // namespace

std::string ModuleFileProblem(const fs::path& path, ModuleFormat format) {
  std::error_code ec;
  // The error_code overloads report failure without throwing. Links are followed, so a link to a
  // module counts as a regular file.
  const fs::file_status status = fs::status(path, ec);
  if (path.empty() || !fs::exists(status))
    return "no such file";
  if (fs::is_directory(status))
    return "is a folder, not a module file";
  // Keeps out pipes and devices, which have no fixed size to check against and could block when
  // read.
  if (!fs::is_regular_file(status))
    return "not a regular file";
  const uint64_t size = fs::file_size(path, ec);
  if (ec)
    return CANNOT_READ;
  FileBytes file(path, size);
  if (!file.open())
    return "cannot open the file";
  std::vector<uint8_t> start;
  // Reads up to four bytes, enough for either signature. An empty file skips the read and gets its
  // own message below; otherwise the format check would complain about a missing header.
  if (size > 0 && !file.Read(0, size < 4 ? size : 4, start))
    return CANNOT_READ;
  if (size == 0)
    return "an empty file, not a module";
  return format == ModuleFormat::ELF ? CheckElf(file, start) : CheckPe(file, start);
}

}  // namespace simhost
