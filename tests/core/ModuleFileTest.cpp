// The module file check on crafted files of both formats: a minimal ELF
// shared library and a minimal PE32+ DLL, each whole and then broken one
// field at a time; and the built module, whole and truncated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "simhost/ModuleFile.h"
#include "tests/support/TestScratch.h"

namespace {

namespace fs = std::filesystem;
using simhost::ModuleFileProblem;
using simhost::ModuleFormat;
using Bytes = std::vector<uint8_t>;

// Writes value with its lowest byte first, the order both formats use here, and grows the file
// with zeros if the field lies past its end. Put(b, 18, 62, 2) stores 3e 00. Width may be at most
// 8, as a wider field would shift a 64-bit value by 64 or more.
void Put(Bytes& b, std::size_t at, uint64_t value, std::size_t width) {
  if (b.size() < at + width)
    b.resize(at + width);
  for (std::size_t i = 0; i < width; ++i)
    b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// 64-bit little-endian x86-64 ELF shared library of 0x300 bytes: two
// program headers (a load of the first 0x200 bytes, a stack note), two
// section headers at 0x200 (the null section, one of 0x100 bytes at 0x100).
Bytes MinimalElf() {
  // Fields that are not set below stay zero, including the whole null section header at 0x200.
  Bytes b(0x300, 0);
  b[0] = 0x7f, b[1] = 'E', b[2] = 'L', b[3] = 'F';
  // The identification bytes: 64-bit class, little-endian data, format version 1. The 32-bit and
  // big-endian cases change the first two.
  b[4] = 2, b[5] = 1, b[6] = 1;
  Put(b, 16, 3, 2);            // e_type ET_DYN
  Put(b, 18, 62, 2);           // e_machine x86-64
  Put(b, 32, 64, 8);           // e_phoff
  Put(b, 40, 0x200, 8);        // e_shoff
  Put(b, 52, 64, 2);           // e_ehsize
  Put(b, 54, 56, 2);           // e_phentsize
  Put(b, 56, 2, 2);            // e_phnum
  Put(b, 58, 64, 2);           // e_shentsize
  Put(b, 60, 2, 2);            // e_shnum
  // The first program header directly follows the 64-byte ELF header. At 56 bytes each, the second
  // starts at 64 + 56 = 120.
  Put(b, 64, 1, 4);            // PT_LOAD
  Put(b, 64 + 8, 0, 8);        // p_offset
  Put(b, 64 + 32, 0x200, 8);   // p_filesz
  // Memory size may exceed file size, the rest being zero-filled at load. The reverse is corrupt,
  // which ElfLoadLargerInTheFile provokes by lowering this to 0x100.
  Put(b, 64 + 40, 0x1000, 8);  // p_memsz
  Put(b, 120, 0x6474e551, 4);  // PT_GNU_STACK, nothing in the file
  // Section header 1 starts at 0x200 + 64 = 0x240.
  Put(b, 0x240 + 4, 1, 4);     // SHT_PROGBITS
  // sh_offset, followed by sh_size: the section's bytes run from 0x100 to 0x200.
  Put(b, 0x240 + 24, 0x100, 8);
  Put(b, 0x240 + 32, 0x100, 8);
  return b;
}

// PE32+ x86-64 DLL of 0x400 bytes: headers in the first 0x200, one section
// of 0x200 bytes at 0x200.
constexpr std::size_t PE = 0x40, OPT = PE + 24, SECTIONS = OPT + 240;
Bytes MinimalPe() {
  // The headers are chained: the PE header at 0x40, the optional header 24 bytes on at 0x58, and
  // the section table 240 bytes after that at 0x148, which is byte 328.
  Bytes b(0x400, 0);
  b[0] = 'M', b[1] = 'Z';
  // The DOS header's field at 0x3c says where the PE header starts. PeHeaderPastTheEnd moves it to
  // 0x3f0.
  Put(b, 0x3c, PE, 4);
  // The signature is four bytes; the two zeros after the letters are already there.
  b[PE] = 'P', b[PE + 1] = 'E';
  Put(b, PE + 4, 0x8664, 2);   // Machine
  Put(b, PE + 6, 1, 2);        // NumberOfSections
  // Must agree with SECTIONS, because the section table is found by adding this size to the start
  // of the optional header.
  Put(b, PE + 20, 240, 2);     // SizeOfOptionalHeader
  // The DLL bit is 0x2000; PeProgram clears just that bit to get 0x0022.
  Put(b, PE + 22, 0x2022, 2);  // DLL, executable, large addresses
  Put(b, OPT, 0x20b, 2);       // PE32+
  Put(b, OPT + 60, 0x200, 4);  // SizeOfHeaders
  const std::string name = ".text";
  // The name field has 8 bytes. The unused 3 stay zero, so ".text" can be read back for the
  // message.
  std::copy(name.begin(), name.end(), b.begin() + SECTIONS);
  Put(b, SECTIONS + 16, 0x200, 4);  // SizeOfRawData
  Put(b, SECTIONS + 20, 0x200, 4);  // PointerToRawData
  return b;
}

// One file to check. The bytes come from a function, so each file is built when its test runs.
struct Crafted {
  const char* name;
  ModuleFormat format;
  std::function<Bytes()> bytes;
  const char* problem;  // "" for a file that passes
};

void PrintTo(const Crafted& c, std::ostream* os) {
  *os << c.name;
}

// Starts from a fresh whole file each time, so a case differs from a passing file only by its own
// change.
Bytes Elf(const std::function<void(Bytes&)>& change) {
  Bytes b = MinimalElf();
  change(b);
  return b;
}
Bytes Pe(const std::function<void(Bytes&)>& change) {
  Bytes b = MinimalPe();
  change(b);
  return b;
}

constexpr auto ELF = ModuleFormat::ELF;
// Named PE32 because PE is already the offset of the PE header.
constexpr auto PE32 = ModuleFormat::PE;

// The ranges in the messages follow from the changed fields. A program header table moved to 0x2f0
// runs from 752 to 752 + 2 * 56 = 864, past the 768 bytes of the file. Some changes break two
// things: a cut to 0x1c0 also loses the section headers, yet the loadable segment must be named,
// so the order of the checks matters.
const Crafted CRAFTED[] = {
    {"ElfWhole", ELF, MinimalElf, ""},
    {"ElfEmpty", ELF, [] { return Bytes{}; }, "an empty file, not a module"},
    {"ElfText", ELF,
     [] {
       // Far shorter than an ELF header, but it lacks the magic bytes, so it must be called not
       // ELF rather than truncated.
       return Bytes{'t', 'e', 'x', 't'};
     },
     "not an ELF shared library (no ELF header)"},
    {"ElfGivenAPe", ELF, MinimalPe, "a Windows module, not an ELF shared library"},
    {"ElfHeaderCut", ELF, [] { return Elf([](Bytes& b) { b.resize(40); }); },
     "truncated: the ELF header is incomplete (40 of 64 bytes)"},
    {"Elf32Bit", ELF, [] { return Elf([](Bytes& b) { b[4] = 1; }); },
     "a 32-bit ELF module; this host loads 64-bit x86-64 modules"},
    {"ElfBigEndian", ELF, [] { return Elf([](Bytes& b) { b[5] = 2; }); },
     "a big-endian ELF module; this host loads x86-64 modules"},
    {"ElfForArm64", ELF, [] { return Elf([](Bytes& b) { Put(b, 18, 183, 2); }); },
     "an ELF module for arm64, not x86-64"},
    {"ElfForAnUnknownMachine", ELF, [] { return Elf([](Bytes& b) { Put(b, 18, 0x1234, 2); }); },
     "an ELF module for machine 0x1234, not x86-64"},
    {"ElfExecutable", ELF, [] { return Elf([](Bytes& b) { Put(b, 16, 2, 2); }); },
     "an ELF file of type 2, not a shared library"},
    {"ElfNoProgramHeaders", ELF, [] { return Elf([](Bytes& b) { Put(b, 56, 0, 2); }); },
     "corrupt: no program headers, nothing to load"},
    {"ElfOddProgramHeaderSize", ELF, [] { return Elf([](Bytes& b) { Put(b, 54, 32, 2); }); },
     "corrupt: program headers of 32 bytes, not 56"},
    {"ElfProgramHeadersPastTheEnd", ELF, [] { return Elf([](Bytes& b) { Put(b, 32, 0x2f0, 8); }); },
     "truncated: the program header table (bytes 752 to 864) ends past the end of the file (768 "
     "bytes)"},
    {"ElfProgramHeaderOffsetOverflows", ELF,
     [] { return Elf([](Bytes& b) { Put(b, 32, ~uint64_t{0} - 8, 8); }); },
     "truncated: the program header table"},
    {"ElfLoadPastTheEnd", ELF, [] { return Elf([](Bytes& b) { b.resize(0x1c0); }); },
     "truncated: loadable segment 1 of 2 (bytes 0 to 512) ends past the end of the file (448 "
     "bytes)"},
    {"ElfLoadSizeOverflows", ELF,
     [] {
       // 0x100 plus a size of 2^64 - 1 wraps round to 0xff, which would seem to lie inside the
       // file. The range check must not rely on that sum. It must also come before the comparison
       // with the memory size, which this size exceeds too.
       return Elf([](Bytes& b) { Put(b, 64 + 8, 0x100, 8), Put(b, 64 + 32, ~uint64_t{0}, 8); });
     },
     "truncated: loadable segment 1 of 2"},
    {"ElfLoadLargerInTheFile", ELF, [] { return Elf([](Bytes& b) { Put(b, 64 + 40, 0x100, 8); }); },
     "corrupt: loadable segment 1 of 2 holds more bytes in the file than in memory"},
    {"ElfNoLoad", ELF, [] { return Elf([](Bytes& b) { Put(b, 64, 4, 4); }); },
     "corrupt: no loadable segment"},
    {"ElfOtherSegmentPastTheEnd", ELF,
     [] { return Elf([](Bytes& b) { Put(b, 120 + 8, 0x2c0, 8), Put(b, 120 + 32, 0x80, 8); }); },
     "truncated: segment 2 of 2 (bytes 704 to 832) ends past the end of the file (768 bytes)"},
    {"ElfSectionHeadersPastTheEnd", ELF, [] { return Elf([](Bytes& b) { b.resize(0x250); }); },
     "truncated: the section header table (bytes 512 to 640) ends past the end of the file (592 "
     "bytes)"},
    {"ElfSectionPastTheEnd", ELF,
     [] { return Elf([](Bytes& b) { Put(b, 0x240 + 32, 0x300, 8); }); },
     "truncated: section 1 of 2 (bytes 256 to 1024) ends past the end of the file (768 bytes)"},
    {"ElfNoBitsSectionNeedsNoBytes", ELF,
     [] { return Elf([](Bytes& b) { Put(b, 0x240 + 4, 8, 4), Put(b, 0x240 + 32, 0x300, 8); }); },
     ""},
    {"ElfWithoutSectionHeaders", ELF,
     [] { return Elf([](Bytes& b) { Put(b, 40, 0, 8), b.resize(0x200); }); }, ""},

    {"PeWhole", PE32, MinimalPe, ""},
    {"PeText", PE32,
     [] {
       // The missing MZ must be reported before the length: only a file that starts with MZ, as in
       // PeDosHeaderCut, counts as a truncated DOS header.
       return Bytes{'t', 'e', 'x', 't'};
     },
     "not a Windows module (no MZ header)"},
    {"PeGivenAnElf", PE32, MinimalElf, "an ELF module, not a Windows module"},
    {"PeDosHeaderCut", PE32, [] { return Pe([](Bytes& b) { b.resize(60); }); },
     "truncated: the DOS header is incomplete (60 of 64 bytes)"},
    {"PeHeaderPastTheEnd", PE32, [] { return Pe([](Bytes& b) { Put(b, 0x3c, 0x3f0, 4); }); },
     "truncated: the PE header (bytes 1008 to 1032) ends past the end of the file (1024 bytes)"},
    {"PeNoSignature", PE32, [] { return Pe([](Bytes& b) { b[PE] = 'X'; }); },
     "not a Windows module (no PE signature)"},
    {"PeForX86", PE32, [] { return Pe([](Bytes& b) { Put(b, PE + 4, 0x14c, 2); }); },
     "a Windows module for x86 (32-bit), not x86-64"},
    {"PeForArm64", PE32, [] { return Pe([](Bytes& b) { Put(b, PE + 4, 0xaa64, 2); }); },
     "a Windows module for arm64, not x86-64"},
    {"PeProgram", PE32, [] { return Pe([](Bytes& b) { Put(b, PE + 22, 0x0022, 2); }); },
     "a Windows program, not a DLL"},
    {"PeShortOptionalHeader", PE32, [] { return Pe([](Bytes& b) { Put(b, PE + 20, 96, 2); }); },
     "corrupt: an optional header of 96 bytes"},
    {"Pe32", PE32, [] { return Pe([](Bytes& b) { Put(b, OPT, 0x10b, 2); }); },
     "a 32-bit Windows module; this host loads 64-bit x86-64 modules"},
    {"PeHeadersPastTheEnd", PE32, [] { return Pe([](Bytes& b) { Put(b, OPT + 60, 0x800, 4); }); },
     "truncated: the headers (bytes 0 to 2048) ends past the end of the file (1024 bytes)"},
    {"PeNoSections", PE32, [] { return Pe([](Bytes& b) { Put(b, PE + 6, 0, 2); }); },
     "corrupt: no sections, nothing to load"},
    {"PeSectionTablePastTheEnd", PE32, [] { return Pe([](Bytes& b) { Put(b, PE + 6, 20, 2); }); },
     "truncated: the section table (bytes 328 to 1128) ends past the end of the file (1024 "
     "bytes)"},
    {"PeSectionPastTheEnd", PE32, [] { return Pe([](Bytes& b) { b.resize(0x300); }); },
     "truncated: section 1 (.text) (bytes 512 to 1024) ends past the end of the file (768 "
     "bytes)"},
    {"PeSectionWithoutBytes", PE32,
     [] { return Pe([](Bytes& b) { Put(b, SECTIONS + 16, 0, 4), b.resize(0x200); }); }, ""},
};

class CraftedModule : public ::testing::TestWithParam<Crafted> {};

fs::path ScratchFile(const std::string& name) {
  return kx::test::TestScratchPath("kx-module-file-" + name);
}

TEST_P(CraftedModule, IsRefusedWithItsReason) {
  const Crafted& c = GetParam();
  const fs::path path = ScratchFile("module");
  const Bytes bytes = c.bytes();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the check opens the file. Binary mode keeps bytes equal to a newline unchanged on Windows.
  // With no bytes, an empty file is still created.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::string problem = ModuleFileProblem(path, c.format);
  // Removed before the expectations, so a failing case leaves no file behind.
  fs::remove(path);
  // Needs its own branch: each text starts with the empty string, so the prefix test below would
  // accept any problem for a file that should pass.
  if (std::string(c.problem).empty()) {
    EXPECT_EQ(problem, "");
  } else {
    // rfind from position 0 matches only at the start. A row may therefore give just the beginning
    // of a message, as the overflow cases do.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
}

// The row names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Files, CraftedModule, ::testing::ValuesIn(CRAFTED),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleFile, NamesWhatIsNotAFile) {
  EXPECT_EQ(ModuleFileProblem(""), "no such file");
  EXPECT_EQ(ModuleFileProblem("/nonexistent/Composite.so"), "no such file");
  // A folder does exist, so it has to get a reason other than "no such file".
  EXPECT_EQ(ModuleFileProblem(fs::temp_directory_path()), "is a folder, not a module file");
}

#if defined(KX_EFFECT_MODULE)
// Built only where KX_EFFECT_MODULE is defined; it must expand to the path of the built module.
TEST(ModuleFile, TheBuiltModulePassesAndACutCopyDoesNot) {
  EXPECT_EQ(ModuleFileProblem(KX_EFFECT_MODULE), "");
  const fs::path cut = ScratchFile("cut");
  // Overwriting lets the test run again if an earlier run stopped before removing its copy.
  fs::copy_file(KX_EFFECT_MODULE, cut, fs::copy_options::overwrite_existing);
  // Works as a cut only if the module is larger than 10000 bytes, as resize_file would pad a
  // smaller one with zeros.
  fs::resize_file(cut, 10000);
  const std::string problem = ModuleFileProblem(cut);
  fs::remove(cut);
  // Which part is named depends on how the module was laid out when built, so only the start of
  // the text is fixed.
  EXPECT_EQ(problem.rfind("truncated: ", 0), 0u) << problem;
}
#endif

}  // namespace
