// Files of the formats read through OpenImageIO whose headers lie, made
// byte by byte from the formats' published layouts (TIFF 6.0, SMPTE 268M
// DPX, ITU T.81 JPEG, OpenEXR's file layout): each with what the program
// must say of it. The bad-input tests read them; write_crafted_footage
// writes them as the footage fuzzer's seeds.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct CraftedFile {
  const char* name;        // the file's name, its extension telling its type
  std::string (*bytes)();  // the file
  const char* max_memory;  // --max-memory, or "" for the default
  const char* says;        // part of the refusal, after the file's name
};

inline void PrintTo(const CraftedFile& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<CraftedFile>& CraftedFiles();

// A valid file of 16 x 16 pixels of the type `name`'s extension names (.tif,
// .dpx, .jpg, .exr), read by the same reader as the crafted files of it.
std::string SmallFileLike(const std::string& name);

}  // namespace e2e
