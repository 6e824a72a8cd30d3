// Layouts follow Microsoft's "PE Format" reference (COFF header, PE32+
// optional header, section table, .edata, .idata and .rsrc directories).
#include "tests/win/PeImage.h"

#include <fstream>
#include <iterator>

namespace kx::test {
namespace {

// Positions in the optional header's array of data directories, where each element is an address
// and a size of four bytes each.
constexpr std::uint32_t DIRECTORY_EXPORT = 0;
constexpr std::uint32_t DIRECTORY_IMPORT = 1;
constexpr std::uint32_t DIRECTORY_RESOURCE = 2;
// The same top bit has two meanings, depending on the field: in an entry's target it marks a
// further directory, in its name field an offset to a string instead of a numeric id.
constexpr std::uint32_t RESOURCE_SUBDIRECTORY = 0x80000000;
constexpr std::uint32_t RESOURCE_NAMED = 0x80000000;

// A view of the file with little-endian reads. They all go through At, so a damaged offset ends in
// PeFormatError. It does not own the bytes, which must outlive it.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> file) : file_(file) {}

  std::span<const std::uint8_t> At(std::size_t offset, std::size_t size) const {
    // Comparing with the remaining size avoids a sum that could wrap. In a file of 100 bytes, 8
    // bytes at 96 are refused because only 4 remain.
    if (offset > file_.size() || size > file_.size() - offset) {
      throw PeFormatError("read of " + std::to_string(size) + " bytes at " +
                          std::to_string(offset) + " outside the file");
    }
    return file_.subspan(offset, size);
  }

  std::uint16_t U16(std::size_t offset) const {
    const auto b = At(offset, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }

  std::uint32_t U32(std::size_t offset) const {
    return U16(offset) | static_cast<std::uint32_t>(U16(offset + 2)) << 16;
  }

  std::string CString(std::size_t offset) const {
    std::string text;
    // Fetched one at a time, so a string without a terminator throws at the end of the file.
    for (char c; (c = static_cast<char>(At(offset + text.size(), 1)[0])) != '\0';) {
      text.push_back(c);
    }
    return text;
  }

 private:
  std::span<const std::uint8_t> file_;
};

// Parses one file in a single call of Read. The order there matters: the directory lookups need
// `optional_` and `directory_count_`, and every address translation needs the complete section
// list.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> file) : bytes_(file) {}

  PeImage Read() {
    if (bytes_.U16(0) != 0x5A4D)
      throw PeFormatError("no MZ signature");
    const std::uint32_t pe = bytes_.U32(0x3C);
    if (bytes_.U32(pe) != 0x00004550)
      throw PeFormatError("no PE signature");
    const std::size_t coff = pe + 4;
    image_.machine = bytes_.U16(coff);
    const std::uint16_t section_count = bytes_.U16(coff + 2);
    const std::uint16_t optional_size = bytes_.U16(coff + 16);
    image_.characteristics = bytes_.U16(coff + 18);
    optional_ = coff + 20;
    image_.optional_magic = bytes_.U16(optional_);
    // The directory offsets used below hold for PE32+ only. Other files come back with just the
    // header fields filled, and no sections, exports, imports or resources.
    if (image_.optional_magic != PE_MAGIC_PE32_PLUS)
      return image_;
    directory_count_ = bytes_.U32(optional_ + 108);

    // The section table starts after the optional header's stated size, which varies with the
    // number of directories. Each section header is 40 bytes.
    const std::size_t table = optional_ + optional_size;
    for (std::size_t i = 0; i < section_count; ++i) {
      const std::size_t s = table + 40 * i;
      const auto name = bytes_.At(s, 8);
      PeSection section{std::string(name.begin(), name.end()),
                        bytes_.U32(s + 12),
                        bytes_.U32(s + 8),
                        bytes_.U32(s + 20),
                        bytes_.U32(s + 16),
                        bytes_.U32(s + 36)};
      // Names are padded with zeros to 8 bytes, and a full-length name has no terminator. For an
      // all-zero name the search gives npos, and npos + 1 is 0, so everything is erased.
      section.name.erase(section.name.find_last_not_of('\0') + 1);
      image_.sections.push_back(section);
    }
    ReadExports();
    ReadImports();
    ReadResources();
    return image_;
  }

 private:
  struct Entry {
    std::string name;  // "#" and the id for a numbered entry
    std::uint32_t id;  // 0 for a named entry
    std::size_t target;
  };

  // The directory's RVA, or 0 when the file has none.
  std::uint32_t Directory(std::uint32_t index) const {
    return index < directory_count_ ? bytes_.U32(optional_ + 112 + 8 * index) : 0;
  }

  // Turns a memory address into a file position. With a section at 0x1000 stored from 0x400,
  // address 0x1010 becomes 0x410. The stored size is the limit, because memory beyond it has no
  // bytes in the file.
  std::size_t Offset(std::uint32_t rva) const {
    for (const PeSection& s : image_.sections) {
      if (rva >= s.virtual_address && rva - s.virtual_address < s.raw_size) {
        return s.raw_offset + (rva - s.virtual_address);
      }
    }
    throw PeFormatError("address " + std::to_string(rva) + " in no section's file data");
  }

  void ReadExports() {
    const std::uint32_t rva = Directory(DIRECTORY_EXPORT);
    if (rva == 0)
      return;
    const std::size_t dir = Offset(rva);
    image_.export_module_name = bytes_.CString(Offset(bytes_.U32(dir + 12)));
    const std::uint32_t base = bytes_.U32(dir + 16);
    image_.export_function_count = bytes_.U32(dir + 20);
    const std::uint32_t name_count = bytes_.U32(dir + 24);
    const std::uint32_t functions = bytes_.U32(dir + 28);
    const std::uint32_t names = bytes_.U32(dir + 32);
    const std::uint32_t ordinals = bytes_.U32(dir + 36);
    for (std::uint32_t i = 0; i < name_count; ++i) {
      // Name i pairs with ordinal entry i, which holds an index into the function table without
      // the base added. Functions exported by number alone are counted but do not appear in
      // `exports`.
      const std::uint16_t index = bytes_.U16(Offset(ordinals + 2 * i));
      if (index >= image_.export_function_count)
        throw PeFormatError("export index out of range");
      image_.exports.push_back({bytes_.CString(Offset(bytes_.U32(Offset(names + 4 * i)))),
                                base + index, bytes_.U32(Offset(functions + 4 * index))});
    }
  }

  void ReadImports() {
    const std::uint32_t rva = Directory(DIRECTORY_IMPORT);
    if (rva == 0)
      return;
    // Import descriptors are 20 bytes each and carry no count; one with a zero name address ends
    // the list.
    for (std::size_t d = Offset(rva);; d += 20) {
      const std::uint32_t name = bytes_.U32(d + 12);
      if (name == 0)
        break;
      image_.imported_dlls.push_back(bytes_.CString(Offset(name)));
    }
  }

  // Three levels: type, name, language; offsets inside are relative to the
  // directory's start, except the data entries' own addresses.
  void ReadResources() {
    const std::uint32_t rva = Directory(DIRECTORY_RESOURCE);
    if (rva == 0)
      return;
    root_ = Offset(rva);
    for (const Entry& type : Entries(root_, true)) {
      for (const Entry& name : Entries(type.target, true)) {
        for (const Entry& language : Entries(name.target, false)) {
          const auto data =
              bytes_.At(Offset(bytes_.U32(language.target)), bytes_.U32(language.target + 4));
          image_.resources.push_back(
              {type.name, name.name, language.id, {data.begin(), data.end()}});
        }
      }
    }
  }

  // Reads one directory: a 16-byte header, whose last two fields count the named and the numbered
  // entries, then 8 bytes per entry. Needs `root_` to be set.
  std::vector<Entry> Entries(std::size_t dir, bool subdirectories) const {
    const std::size_t count = std::size_t{bytes_.U16(dir + 12)} + bytes_.U16(dir + 14);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t name = bytes_.U32(dir + 16 + 8 * i);
      const std::uint32_t target = bytes_.U32(dir + 16 + 8 * i + 4);
      // Fixing the kind of entry at each level also bounds the walk, so a directory that points
      // back to itself cannot make it loop.
      if (((target & RESOURCE_SUBDIRECTORY) != 0) != subdirectories) {
        throw PeFormatError("resource tree is not three levels deep");
      }
      const std::size_t next = root_ + (target & ~RESOURCE_SUBDIRECTORY);
      if ((name & RESOURCE_NAMED) != 0) {
        entries.push_back({Name(root_ + (name & ~RESOURCE_NAMED)), 0, next});
      } else {
        entries.push_back({"#" + std::to_string(name), name, next});
      }
    }
    return entries;
  }

  // A counted UTF-16 string; non-ASCII characters become '?'.
  std::string Name(std::size_t offset) const {
    std::string text;
    for (std::size_t i = 0, n = bytes_.U16(offset); i < n; ++i) {
      const std::uint16_t c = bytes_.U16(offset + 2 + 2 * i);
      text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
  }

  Bytes bytes_;
  PeImage image_;
  std::size_t optional_ = 0;
  std::uint32_t directory_count_ = 0;
  std::size_t root_ = 0;
};

}  // namespace

PeImage ReadPeImage(std::span<const std::uint8_t> file) {
  return Reader(file).Read();
}

PeImage ReadPeImageFile(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating line endings, which would shift every offset.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw PeFormatError("cannot open " + path.string());
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  return ReadPeImage(file);
}

}  // namespace kx::test
