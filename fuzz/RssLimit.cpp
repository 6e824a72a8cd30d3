// The RSS limit of the image fuzz targets, 512 MB, well above the budget
// their readers are given.
#include <vector>

// AddressSanitizer keeps freed memory in quarantine, 256 MB of it by
// default: an image of the whole budget freed after one depth would sit
// there beside the next depth's image, and the two over the RSS limit (an
// OpenEXR display window, transparent around a data window of a few bytes,
// may take all of the budget). A quarter of that still catches a use after
// free of anything smaller than an image.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=64";
}

// libFuzzer calls this before it reads its flags: the limit goes first, so
// that one given on the command line still has the last word.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char rss_limit[] = "-rss_limit_mb=512";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, rss_limit);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}
