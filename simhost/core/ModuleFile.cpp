/*
 * Judges from its headers whether a file can be a 64-bit x86-64 shared library or DLL, and words
 * the first obstacle found as one line; an empty string means none was found. ModuleFileProblem
 * settles the file system cases, reads up to four leading bytes and passes them with the open file
 * to CheckElf or CheckPe. Both work from the outer header inwards and test a range against the
 * file size before reading it, so their steps cannot be reordered freely. FileBytes carries the
 * stream and the size measured once at the start, which the range checks share.
 */
#include "simhost/ModuleFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <vector>

#include "simhost/core/ElfRecords.h"
#include "simhost/core/PeRecords.h"

namespace simhost {
namespace {

namespace fs = std::filesystem;

// Both formats are little-endian, as is every machine this host runs on:
// a record is copied out of the file's bytes as they are.
static_assert(std::endian::native == std::endian::little);

// The record at `at` of `bytes`, which the caller has checked hold it whole.
template <typename Record>
Record RecordAt(const std::vector<uint8_t>& bytes, std::size_t at) {
  // Copying raw bytes into an object is defined only for trivially copyable types.
  static_assert(std::is_trivially_copyable_v<Record>);
  Record record;
  // A copy, unlike a cast pointer, also works where `at` is not aligned for Record.
  std::memcpy(&record, bytes.data() + at, sizeof record);
  return record;
}

// `length` bytes at `offset` lie inside a file of `size` bytes; no overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  // Testing the offset first keeps the subtraction from wrapping. With size 100, offset 90 and
  // length 20, 20 is compared with 10 and fails; length 10 passes, and so does length 0 at offset
  // 100.
  return offset <= size && length <= size - offset;
}

// The second number is the first byte after the range: offset 90 and length 20 read as "bytes 90
// to 110".
std::string PastTheEnd(const std::string& what, uint64_t offset, uint64_t length, uint64_t size) {
  return "truncated: " + what + " (bytes " + std::to_string(offset) + " to " +
         std::to_string(offset + length) + ") ends past the end of the file (" +
         std::to_string(size) + " bytes)";
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Null means there is no name here, and MachineText then prints the number in hex.
const char* ElfMachineName(uint16_t machine) {
  switch (machine) {
    case EM_386:
      return "x86 (32-bit)";
    case EM_ARM:
      return "ARM";
    case EM_AARCH64:
      return "arm64";
    case EM_RISCV:
      return "RISC-V";
    default:
      return nullptr;
  }
}

const char* PeMachineName(uint16_t machine) {
  switch (machine) {
    case PE_MACHINE_I386:
      return "x86 (32-bit)";
    case PE_MACHINE_ARMNT:
      return "ARM";
    case PE_MACHINE_ARM64:
      return "arm64";
    default:
      return nullptr;
  }
}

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
    // Replaces the old contents, so callers can reuse one buffer. The range check made beforehand
    // also bounds this allocation by the file size.
    out.assign(static_cast<std::size_t>(length), 0);
    // seekg does nothing while an earlier failure is still flagged on the stream.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    // A short read sets the fail state, so a file that shrank after it was measured gives false
    // instead of a buffer padded with zeros.
    return static_cast<bool>(
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length)));
  }

 private:
  std::ifstream in_;
  uint64_t size_;
};

constexpr const char* CANNOT_READ = "cannot read the file";

// `start` holds fewer than four bytes for a tiny file, so the length is tested before the
// comparison.
bool IsElf(const std::vector<uint8_t>& start) {
  return start.size() >= SELFMAG && std::memcmp(start.data(), ELFMAG, SELFMAG) == 0;
}
bool IsMz(const std::vector<uint8_t>& start) {
  return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z';
}

// The table of `count` records at `offset` whose entries the header
// declares `entry_size` bytes long ("program header", "section header"),
// into `table`; empty, or what is wrong with it.
template <typename Record>
std::string ReadElfTable(FileBytes& file, const std::string& entry, uint64_t offset, uint16_t count,
                         uint16_t entry_size, std::vector<Record>& table) {
  // The loop below steps by sizeof(Record); with another entry size, each record after the first
  // would be read from the wrong place.
  if (entry_size != sizeof(Record))
    return "corrupt: " + entry + "s of " + std::to_string(entry_size) + " bytes, not " +
           std::to_string(sizeof(Record));
  // Widened before multiplying, because two 16-bit values promote to int and their product can
  // exceed it. 65535 section headers of 64 bytes make 4194240 bytes.
  const uint64_t length = uint64_t{count} * entry_size;
  if (!Inside(offset, length, file.size()))
    return PastTheEnd("the " + entry + " table", offset, length, file.size());
  std::vector<uint8_t> bytes;
  if (!file.Read(offset, length, bytes))
    return CANNOT_READ;
  for (std::size_t i = 0; i < count; ++i)
    table.push_back(RecordAt<Record>(bytes, i * sizeof(Record)));
  return {};
}

std::string CheckElf(FileBytes& file, const std::vector<uint8_t>& start) {
  const uint64_t size = file.size();
  // The leading bytes come first, so that a module of the other format is named as such even when
  // it is too short for an ELF header.
  if (!IsElf(start)) {
    return IsMz(start) ? "a Windows module, not an ELF shared library"
                       : "not an ELF shared library (no ELF header)";
  }
  if (size < sizeof(Elf64_Ehdr))
    return "truncated: the ELF header is incomplete (" + std::to_string(size) + " of " +
           std::to_string(sizeof(Elf64_Ehdr)) + " bytes)";
  std::vector<uint8_t> bytes;
  if (!file.Read(0, sizeof(Elf64_Ehdr), bytes))
    return CANNOT_READ;
  const auto h = RecordAt<Elf64_Ehdr>(bytes, 0);
  // Class and byte order are single bytes, readable in any ELF file. They must be settled before
  // the wider fields, whose position or byte order depends on them.
  if (h.e_ident[EI_CLASS] != ELFCLASS64)
    return "a 32-bit ELF module; this host loads 64-bit x86-64 modules";
  if (h.e_ident[EI_DATA] != ELFDATA2LSB)
    return "a big-endian ELF module; this host loads x86-64 modules";
  if (h.e_machine != EM_X86_64)
    return "an ELF module for " + MachineText(h.e_machine, ElfMachineName(h.e_machine)) +
           ", not x86-64";
  if (h.e_type != ET_DYN)
    return "an ELF file of type " + std::to_string(h.e_type) + ", not a shared library";

  if (h.e_phnum == 0)
    return "corrupt: no program headers, nothing to load";
  std::vector<Elf64_Phdr> segments;
  if (std::string error =
          ReadElfTable(file, "program header", h.e_phoff, h.e_phnum, h.e_phentsize, segments);
      !error.empty())
    return error;
  int loads = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Elf64_Phdr& segment = segments[i];
    // Segments are counted from one in messages, while sections further down keep their table
    // index from zero.
    const std::string what = (segment.p_type == PT_LOAD ? "loadable segment " : "segment ") +
                             std::to_string(i + 1) + " of " + std::to_string(h.e_phnum);
    // A segment without file bytes takes up nothing in the file, so its offset is not held against
    // the size.
    if (segment.p_filesz != 0 && !Inside(segment.p_offset, segment.p_filesz, size))
      return PastTheEnd(what, segment.p_offset, segment.p_filesz, size);
    if (segment.p_type == PT_LOAD) {
      ++loads;
      // The opposite is normal: 0x100 bytes in the file and 0x300 in memory leave 0x200 to be
      // filled with zeros.
      if (segment.p_filesz > segment.p_memsz)
        return "corrupt: " + what + " holds more bytes in the file than in memory";
    }
  }
  if (loads == 0)
    return "corrupt: no loadable segment";

  // Loading works from the program headers, so a module without a section table passes here.
  if (h.e_shoff == 0 || h.e_shnum == 0)
    return {};
  std::vector<Elf64_Shdr> sections;
  if (std::string error =
          ReadElfTable(file, "section header", h.e_shoff, h.e_shnum, h.e_shentsize, sections);
      !error.empty())
    return error;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Elf64_Shdr& section = sections[i];
    // A NOBITS section such as .bss states a size but has no bytes in the file; checking its range
    // would refuse good modules.
    if (section.sh_type == SHT_NULL || section.sh_type == SHT_NOBITS)
      continue;
    if (!Inside(section.sh_offset, section.sh_size, size))
      return PastTheEnd("section " + std::to_string(i) + " of " + std::to_string(h.e_shnum),
                        section.sh_offset, section.sh_size, size);
  }
  return {};
}

std::string CheckPe(FileBytes& file, const std::vector<uint8_t>& start) {
  const uint64_t size = file.size();
  if (!IsMz(start)) {
    return IsElf(start) ? "an ELF module, not a Windows module"
                        : "not a Windows module (no MZ header)";
  }
  if (size < sizeof(PeDosHeader))
    return "truncated: the DOS header is incomplete (" + std::to_string(size) + " of " +
           std::to_string(sizeof(PeDosHeader)) + " bytes)";
  std::vector<uint8_t> bytes;
  if (!file.Read(0, sizeof(PeDosHeader), bytes))
    return CANNOT_READ;
  // Kept in 64 bits, so the offsets added up from it below do not wrap at 32 bits.
  const uint64_t pe = RecordAt<PeDosHeader>(bytes, 0).e_lfanew;
  if (!Inside(pe, sizeof(PeFileHeader), size))
    return PastTheEnd("the PE header", pe, sizeof(PeFileHeader), size);
  if (!file.Read(pe, sizeof(PeFileHeader), bytes))
    return CANNOT_READ;
  const auto coff = RecordAt<PeFileHeader>(bytes, 0);
  // The fields after the signature mean nothing until it matches. The signature is part of
  // PeFileHeader, so the optional header starts right after that record.
  if (std::memcmp(coff.signature, PE_SIGNATURE, sizeof PE_SIGNATURE) != 0)
    return "not a Windows module (no PE signature)";
  if (coff.Machine != PE_MACHINE_AMD64)
    return "a Windows module for " + MachineText(coff.Machine, PeMachineName(coff.Machine)) +
           ", not x86-64";
  if ((coff.Characteristics & PE_FILE_DLL) == 0)
    return "a Windows program, not a DLL";
  // A longer header is accepted, but a shorter one would not hold the record copied out of `bytes`
  // below.
  if (coff.SizeOfOptionalHeader < sizeof(PeOptionalHeader64))
    return "corrupt: an optional header of " + std::to_string(coff.SizeOfOptionalHeader) + " bytes";
  const uint64_t optional = pe + sizeof(PeFileHeader);
  if (!Inside(optional, coff.SizeOfOptionalHeader, size))
    return PastTheEnd("the optional header", optional, coff.SizeOfOptionalHeader, size);
  if (!file.Read(optional, coff.SizeOfOptionalHeader, bytes))
    return CANNOT_READ;
  const auto opt = RecordAt<PeOptionalHeader64>(bytes, 0);
  if (opt.Magic != PE32_PLUS_MAGIC)
    return "a 32-bit Windows module; this host loads 64-bit x86-64 modules";
  if (!Inside(0, opt.SizeOfHeaders, size))
    return PastTheEnd("the headers", 0, opt.SizeOfHeaders, size);

  if (coff.NumberOfSections == 0)
    return "corrupt: no sections, nothing to load";
  // The table follows the declared header size, not sizeof(PeOptionalHeader64). With the PE header
  // at 128, its 24 bytes and a declared 240, the table starts at 392.
  const uint64_t table = optional + coff.SizeOfOptionalHeader;
  const uint64_t table_size = uint64_t{coff.NumberOfSections} * sizeof(PeSectionHeader);
  if (!Inside(table, table_size, size))
    return PastTheEnd("the section table", table, table_size, size);
  std::vector<uint8_t> sections;
  if (!file.Read(table, table_size, sections))
    return CANNOT_READ;
  for (std::size_t i = 0; i < coff.NumberOfSections; ++i) {
    const auto section = RecordAt<PeSectionHeader>(sections, i * sizeof(PeSectionHeader));
    // A name that fills the whole field has no terminator, so the search is bounded by the end of
    // the field.
    const std::string name(section.Name,
                           std::find(std::begin(section.Name), std::end(section.Name), '\0'));
    // Sections of uninitialized data may have no raw bytes, and their file pointer is then
    // ignored.
    if (section.SizeOfRawData != 0 &&
        !Inside(section.PointerToRawData, section.SizeOfRawData, size))
      return PastTheEnd("section " + std::to_string(i + 1) + " (" + name + ")",
                        section.PointerToRawData, section.SizeOfRawData, size);
  }
  return {};
}

}  // namespace

std::string ModuleFileProblem(const fs::path& path, ModuleFormat format) {
  std::error_code ec;
  // status follows symbolic links, so a link to a module is judged by its target.
  const fs::file_status status = fs::status(path, ec);
  if (path.empty() || !fs::exists(status))
    return "no such file";
  if (fs::is_directory(status))
    return "is a folder, not a module file";
  // Tested before opening, since opening a pipe, for instance, could block.
  if (!fs::is_regular_file(status))
    return "not a regular file";
  const uint64_t size = fs::file_size(path, ec);
  if (ec)
    return CANNOT_READ;
  FileBytes file(path, size);
  if (!file.open())
    return "cannot open the file";
  std::vector<uint8_t> start;
  // A three-byte file yields three bytes, which the format tests handle; an empty one skips the
  // read and is reported just below.
  if (size > 0 && !file.Read(0, size < 4 ? size : 4, start))
    return CANNOT_READ;
  if (size == 0)
    return "an empty file, not a module";
  return format == ModuleFormat::ELF ? CheckElf(file, start) : CheckPe(file, start);
}

}  // namespace simhost
