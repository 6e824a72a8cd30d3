// write_crafted_footage DIR: writes the crafted files of CraftedFootage.h
// into DIR, the TIFF and DPX ones as the footage fuzzer's seeds
// (fuzz/images/footage) name them; not a test.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/CraftedFootage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_crafted_footage DIR\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const e2e::CraftedFile& file : e2e::CraftedFiles()) {
    const std::string bytes = file.bytes();
    std::ofstream(folder / file.name, std::ios::binary) << bytes;
  }
  return 0;
}
