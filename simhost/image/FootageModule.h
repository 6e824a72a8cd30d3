// The part of OpenImageIO the footage codecs (Footage.cpp) use, behind a C
// interface in a module of its own (FootageModule.cpp, the target
// simhost_footage) that is loaded the first time a footage file is read or
// written: a program linked with OpenImageIO pays, at every start, for the
// initialisation of its many dependencies (130 MB and 0.3 s here), which
// a run of PNG, OpenEXR or PAM files never needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

enum KxFootageType { KX_FOOTAGE_U8 = 0, KX_FOOTAGE_U16 = 1, KX_FOOTAGE_FLOAT = 2 };

// A file's first image as the library's header gives it.
struct KxFootageInfo {
  int width, height, depth, nchannels;
  int alpha_channel;  // -1: none
  int unassociated;   // the library reports the alpha as unassociated
  int deep;
  int type;  // KxFootageType of the samples it widens to
  int bits;  // stored bits per sample
  int x, y, z;
  int tile_width, tile_height;  // 0: scanlines
  char compression[32];
};

// Where a reader's bytes come from: up to `size` bytes at `offset` into
// `bytes`, returning the count (less only where the file ends or cannot be
// read); `size` is the file's length. Or, where `whole` is not null, the
// file's `size` bytes there, for a reader that takes only memory. The
// library's own limits (its `limits:*` attributes, for the process) are
// set from `max_bytes` and `max_channels` where they are not 0.
struct KxFootageSource {
  void* context;
  uint64_t size;
  size_t (*pread)(void* context, void* bytes, size_t size, uint64_t offset);
  const void* whole;
  uint64_t max_bytes;
  int max_channels;
};

// Where a writer's bytes go: at `offset`, returning the bytes written (all
// or 0).
struct KxFootageSink {
  void* context;
  size_t (*pwrite)(void* context, const void* bytes, size_t size, uint64_t offset);
};

struct KxFootageOutput {
  int width, height, nchannels;
  int type;                 // KxFootageType
  int bits;  // stored bits per sample, fewer than the type's (10-bit DPX); 0: the type's
  const char* compression;  // or null
  float par;                // 0: not recorded
  float x_resolution, y_resolution;  // 0: not recorded
  int threads;                       // for compressing the file's strips; 1 or less: one
};

struct KxFootageApi {
  // Null, with `error` filled, when the bytes are not a file of the type.
  // The source is read until close. Every call that reads fails, with the
  // library's message, where the library reports an error or a warning
  // (a JPEG's premature end), though it returned pixels.
  void* (*open)(KxFootageSource source, const char* extension, KxFootageInfo* info, char* error,
                size_t error_size);
  // Rows [ybegin, yend) of every channel as `type`, or of the tiles over them.
  int (*read)(void* input, int tiled, int ybegin, int yend, int type, void* data, char* error,
              size_t error_size);
  void (*close)(void* input);
  void* (*create)(const char* extension, const KxFootageOutput* output, KxFootageSink sink,
                  char* error, size_t error_size);
  int (*write)(void* output, int ybegin, int yend, const void* data, char* error,
               size_t error_size);
  // Closes and destroys the writer; 0 if the file could not be finished.
  int (*finish)(void* output, char* error, size_t error_size);
};

typedef const KxFootageApi* (*KxFootageEntry)(void);
}

namespace simhost::image {

// The module's interface, loaded once; null, and why in `error`, when it
// cannot be loaded.
const KxFootageApi* FootageApi(std::string& error);
// Whether the process has loaded the module (through FootageApi or
// otherwise): for telling which files were read without it.
bool FootageModuleLoaded();

}  // namespace simhost::image
