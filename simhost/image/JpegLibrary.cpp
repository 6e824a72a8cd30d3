/*
 * Runs libjpeg so that its errors, warnings and refused output come back as a false return with a
 * message. The two constructors attach an error manager and a source or destination to a libjpeg
 * struct; each Jpeg* function then makes its step through Guarded, during which libjpeg calls back
 * for input or buffer space. The callbacks and Guarded share JpegErrors::failed, which nothing
 * clears after construction, so one failure makes each later step return false without entering
 * libjpeg.
 */
#include "simhost/image/JpegLibrary.h"

#include <jerror.h>

#include <cstring>

namespace simhost::image {
namespace {

JpegErrors& ErrorsOf(j_common_ptr info) {
  return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void ExitOnError(j_common_ptr info) {
  JpegErrors& errors = ErrorsOf(info);
  (*info->err->format_message)(info, errors.message);
  errors.failed = true;
  std::longjmp(errors.jump, 1);
}

// Warnings (level -1) fail the call they come in; trace messages are
// dropped. libjpeg's own version prints them to stderr.
void RecordWarning(j_common_ptr info, int level) {
  if (level >= 0)
    return;
  JpegErrors& errors = ErrorsOf(info);
  // The first warning's message is kept, as later ones often follow from it; a fatal error still
  // overwrites it in ExitOnError.
  if (!errors.failed)
    (*info->err->format_message)(info, errors.message);
  errors.failed = true;
  ++info->err->num_warnings;
}

void PrintNothing(j_common_ptr) {}

jpeg_error_mgr* InitErrors(JpegErrors& errors) {
  // Fills the whole table, so the replacements must come after it; format_message stays libjpeg's
  // own.
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = ExitOnError;
  errors.manager.emit_message = RecordWarning;
  errors.manager.output_message = PrintNothing;
  errors.message[0] = '\0';
  errors.failed = false;
  return &errors.manager;
}

// `call` made with the jump back taken here. Nothing with a destructor
// may be alive in `call`'s frame (libjpeg's calls alone are made there).
template <class Call>
bool Guarded(j_common_ptr info, Call call) {
  JpegErrors& errors = ErrorsOf(info);
  if (errors.failed)
    return false;
  // Zero when first taken, nonzero when ExitOnError jumps here. The jump is valid only while this
  // frame lives, so each call takes its own.
  if (setjmp(errors.jump))
    return false;
  call();
  // A call may return normally and still have failed: warnings and a refusing sink set the flag
  // without jumping.
  return !errors.failed;
}

j_common_ptr Common(jpeg_decompress_struct& info) {
  return reinterpret_cast<j_common_ptr>(&info);
}
j_common_ptr Common(jpeg_compress_struct& info) {
  return reinterpret_cast<j_common_ptr>(&info);
}

// Where the file ends before its image does: an end of image, after the
// warning that fails the read.
constexpr JOCTET END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

}  // namespace

JpegReading::JpegReading(SourceReader& reader) : errors_{}, source_{}, info_{} {
  info_.err = InitErrors(errors_);
  // Creation fails only where memory runs out; the struct is then left
  // without a memory manager, which jpeg_destroy takes.
  if (!Guarded(Common(info_), [&] { jpeg_create_decompress(&info_); }))
    return;
  // Set only after creation, which clears the struct except for `err`. The zeroed bytes_in_buffer
  // makes libjpeg's first read call Fill.
  source_.reader = &reader;
  source_.manager.init_source = Init;
  source_.manager.fill_input_buffer = Fill;
  source_.manager.skip_input_data = Skip;
  source_.manager.resync_to_restart = jpeg_resync_to_restart;
  source_.manager.term_source = Term;
  info_.src = &source_.manager;
}

JpegReading::~JpegReading() {
  jpeg_destroy_decompress(&info_);
}

std::string JpegReading::Error() const {
  // The reader is null if creation failed. A source's failure goes first, since libjpeg sees it
  // only as an early end.
  const std::string failure = source_.reader ? source_.reader->source().Failure() : "";
  return failure.empty() ? std::string(errors_.message) : failure;
}

boolean JpegReading::Fill(j_decompress_ptr info) {
  auto& source = *reinterpret_cast<Source*>(info->src);
  const std::span<const std::byte> bytes = source.reader->Next(SourceReader::DEFAULT_BUFFER);
  if (bytes.empty()) {
    // Goes to RecordWarning, which returns, so libjpeg still needs bytes: the marker lets it
    // finish, where FALSE would mean suspended input.
    WARNMS(info, JWRN_JPEG_EOF);
    source.manager.next_input_byte = END_OF_IMAGE;
    source.manager.bytes_in_buffer = sizeof END_OF_IMAGE;
    return TRUE;
  }
  source.manager.next_input_byte = reinterpret_cast<const JOCTET*>(bytes.data());
  source.manager.bytes_in_buffer = bytes.size();
  return TRUE;
}

void JpegReading::Skip(j_decompress_ptr info, long bytes) {
  auto& source = *reinterpret_cast<Source*>(info->src);
  if (bytes <= 0)
    return;
  const auto skipped = static_cast<std::size_t>(bytes);
  if (skipped <= source.manager.bytes_in_buffer) {
    source.manager.next_input_byte += skipped;
    source.manager.bytes_in_buffer -= skipped;
    return;
  }
  // With 100 bytes buffered and 300 to skip, the reader passes over 200, and the emptied buffer
  // makes the next read call Fill.
  source.reader->Skip(skipped - source.manager.bytes_in_buffer);
  source.manager.bytes_in_buffer = 0;
}

JpegWriting::JpegWriting(ByteSink& sink) : errors_{}, buffer_(BUFFER), destination_{}, info_{} {
  info_.err = InitErrors(errors_);
  if (!Guarded(Common(info_), [&] { jpeg_create_compress(&info_); }))
    return;
  destination_.sink = &sink;
  destination_.buffer = buffer_.data();
  destination_.manager.init_destination = Init;
  destination_.manager.empty_output_buffer = Empty;
  destination_.manager.term_destination = Term;
  info_.dest = &destination_.manager;
}

JpegWriting::~JpegWriting() {
  jpeg_destroy_compress(&info_);
}

std::string JpegWriting::Error() const {
  return destination_.refused ? std::string(SINK_FAILED) : std::string(errors_.message);
}

void JpegWriting::Init(j_compress_ptr info) {
  auto& destination = *reinterpret_cast<Destination*>(info->dest);
  destination.manager.next_output_byte = reinterpret_cast<JOCTET*>(destination.buffer);
  destination.manager.free_in_buffer = BUFFER;
}

// The whole buffer, whatever free_in_buffer says (libjpeg's rule). Once
// the sink has refused bytes, the rest are dropped and the write fails.
boolean JpegWriting::Empty(j_compress_ptr info) {
  Put(info, BUFFER);
  Init(info);
  return TRUE;
}

void JpegWriting::Term(j_compress_ptr info) {
  auto& destination = *reinterpret_cast<Destination*>(info->dest);
  // With 65000 of the 65536 bytes free, 536 are written. Destroying the compressor doesn't do
  // this, so output is complete only after JpegFinishCompress.
  Put(info, BUFFER - destination.manager.free_in_buffer);
}

// The buffer's first `bytes` to the sink; a refusal fails the call.
void JpegWriting::Put(j_compress_ptr info, std::size_t bytes) {
  auto& destination = *reinterpret_cast<Destination*>(info->dest);
  if (!destination.refused)
    destination.refused = !destination.sink->Write({destination.buffer, bytes});
  if (destination.refused)
    ErrorsOf(reinterpret_cast<j_common_ptr>(info)).failed = true;
}

bool JpegReadHeader(jpeg_decompress_struct& info) {
  // TRUE makes a file with tables but no image an error. The result can be ignored because Fill
  // never suspends.
  return Guarded(Common(info), [&] { jpeg_read_header(&info, TRUE); });
}

bool JpegStartDecompress(jpeg_decompress_struct& info) {
  return Guarded(Common(info), [&] { jpeg_start_decompress(&info); });
}

bool JpegReadRows(jpeg_decompress_struct& info, JSAMPARRAY rows, JDIMENSION count,
                  JDIMENSION& got) {
  got = 0;
  // `got` may be below `count`, and may be nonzero when a warning makes this false, so the return
  // value is checked first.
  return Guarded(Common(info), [&] { got = jpeg_read_scanlines(&info, rows, count); });
}

bool JpegSkipRows(jpeg_decompress_struct& info, JDIMENSION count, JDIMENSION& skipped) {
  skipped = 0;
  return Guarded(Common(info), [&] { skipped = jpeg_skip_scanlines(&info, count); });
}

bool JpegSetDefaults(jpeg_compress_struct& info, int quality) {
  return Guarded(Common(info), [&] {
    // Resets quality, density and restart settings, so callers set those afterwards, but
    // in_color_space before. TRUE below limits the tables to baseline's 8 bits, whose 0xC0 frame
    // header ScanData looks for.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
  });
}

bool JpegStartCompress(jpeg_compress_struct& info) {
  return Guarded(Common(info), [&] { jpeg_start_compress(&info, TRUE); });
}

bool JpegWriteRows(jpeg_compress_struct& info, JSAMPARRAY rows, JDIMENSION count) {
  return Guarded(Common(info), [&] { jpeg_write_scanlines(&info, rows, count); });
}

bool JpegFinishCompress(jpeg_compress_struct& info) {
  // Fails if fewer than image_height rows were written.
  return Guarded(Common(info), [&] { jpeg_finish_compress(&info); });
}

}  // namespace simhost::image
