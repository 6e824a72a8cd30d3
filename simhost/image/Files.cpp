#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include "simhost/image/Codecs.h"
#include "simhost/image/Temporaries.h"

namespace simhost::image {
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path, ImageBytes& out) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return "is a folder, not a file";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    if (!fs::exists(path, ec))
      return "no such file";
    return "cannot open: " + std::generic_category().message(error);
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0)
    return "cannot read";
  out.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(out.data()), size))
    return "cannot read";
  return {};
}

namespace {

// The temporary file, written through its stream.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::ofstream& out)
      : out_(out), hold_(std::getenv(HOLD_WRITES_FOR_TESTING) != nullptr) {}
  bool Write(std::span<const std::byte> bytes) override {
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    position_ += bytes.size();
    // For the test of the signal handlers: the write stops after its first
    // piece, with that piece on disk, until a signal ends the process.
    if (hold_) {
      out_.flush();
      for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return static_cast<bool>(out_);
  }
  uint64_t Position() const override { return position_; }
  bool Seek(uint64_t position) override {
    out_.seekp(static_cast<std::streamoff>(position));
    position_ = position;
    return static_cast<bool>(out_);
  }

 private:
  std::ofstream& out_;
  bool hold_;
  uint64_t position_ = 0;
};

}  // namespace

std::string WriteFileAtomically(const fs::path& path, std::span<const std::byte> bytes) {
  return WriteFileAtomically(path, [&](ByteSink& sink) {
    return sink.Write(bytes) ? std::string() : std::string(SINK_FAILED);
  });
}

std::string WriteFileAtomically(const fs::path& path,
                                const std::function<std::string(ByteSink&)>& produce) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "no such folder: " + folder.string();
  if (fs::is_directory(path, ec))
    return "is a folder, not a file";

  // A name no other writer picks: the target's own name, hidden, with a
  // random suffix.
  std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  const fs::path temporary = folder / ("." + path.filename().string() + ".tmp-" + suffix);
  const TemporaryInFlight in_flight(temporary);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
      return "cannot create a file in " + folder.string();
    FileSink sink(out);
    std::string error = produce(sink);
    out.close();
    if (error.empty() && !out)
      error = SINK_FAILED;
    if (!error.empty()) {
      fs::remove(temporary, ec);
      return error;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "cannot replace the file: " + ec.message();
  }
  return {};
}

}  // namespace simhost::image
