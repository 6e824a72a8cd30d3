// The RSS limit of the image fuzz targets, 512 MB, well above the budget
// their readers are given.
#include <vector>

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
