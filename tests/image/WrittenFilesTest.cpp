// What WriteImage writes for each type, read back by OpenImageIO (not by
// simhost's readers): the samples at the type's depth, the depths a type
// cannot hold refused before anything is written, and the geometry that
// goes into OpenEXR, PNG and TIFF.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"
#include "tests/support/AsFlags.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::pixels::Depth;

using WrittenFilesTest = kx::test::ImageFolder;

// An image of `depth` whose pixel (x, y) has straight colour and alpha from
// a small table: alpha 1 where `opaque`, every pixel alike where `flat`.
Image Pattern(Depth depth, bool opaque, bool flat = false) {
  // At 5 wide, alpha's cycle of five gives each column one alpha: 0 in the first, then 0.25, 0.5,
  // 0.75 and 1 in the last. The colours have cycles of 4, 8 and 2, so neighbouring rows differ.
  constexpr int32_t W = 5, H = 3;
  Image f = Image::Blank(Depth::F32, W, H);
  // The loop below fills the pixels by one running index, which relies on the rows of a blank
  // float image lying end to end without padding.
  auto* p = reinterpret_cast<PF_PixelFloat*>(f.bytes.data());
  for (int32_t at = 0; at < W * H; ++at) {
    // Pixel 5 stands for all of a flat image: red 0.25, green 0.875 (15 % 8 = 7 eighths) and blue
    // 0.5. The three differ, so channels written in the wrong order would still show.
    const int32_t i = flat ? 5 : at;
    p[at].alpha = opaque ? 1.0f : static_cast<float>(i % 5) / 4.0f;
    p[at].red = static_cast<float>(i % 4) / 4.0f;
    // Steps of three eighths visit all eight values before repeating: 0, 3, 6, 1, 4, 7, 2, 5. Like
    // the quarters and halves of the other channels, they are exact in float and in half, so a
    // float file has no rounding of the pattern to excuse.
    p[at].green = static_cast<float>((i * 3) % 8) / 8.0f;
    p[at].blue = 1.0f - static_cast<float>(i % 2) / 2.0f;
  }
  // The other depths are rounded from the float pattern here, before anything is written; the
  // tests therefore take their expected values from the image returned, not from the table above.
  return depth == Depth::F32 ? f : simhost::image::ConvertDepth(f, depth);
}

// One file as OpenImageIO sees it. After a failed open the samples stay empty, so a caller has to
// check the layout before it indexes them.
struct Read {
  OIIO::ImageSpec layout;
  std::vector<float> samples;  // OpenImageIO's, as stored (RGBA or RGB), over 0..1
};

// Opens the file by its name's extension, takes the layout from its header and then reads all
// channels in one call. A failure is added to the running test and does not stop it.
Read ReadWithOpenImageIo(const fs::path& path) {
  Read r;
  OIIO::ImageSpec config;
  // Asks for colour as the file stores it. Without this OpenImageIO multiplies straight colour by
  // alpha on reading, and the pattern's transparent first column would come back black from a TIFF
  // or PNG.
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::create(path.string());
  if (!in || !in->open(path.string(), r.layout, config)) {
    // Where no reader could be created there is no object to ask, and the message comes from the
    // library's global error instead.
    ADD_FAILURE() << (in ? in->geterror() : OIIO::geterror());
    return r;
  }
  // Interleaved: channel k of pixel i lies at i * nchannels + k, the index the tests use.
  r.samples.resize(static_cast<std::size_t>(r.layout.image_pixels()) *
                   static_cast<std::size_t>(r.layout.nchannels));
  // Reading as FLOAT makes the library scale integer samples to 0..1 (an 8-bit 255 becomes 1.0),
  // so that one comparison serves every stored type.
  EXPECT_TRUE(in->read_image(0, 0, 0, r.layout.nchannels, OIIO::TypeDesc::FLOAT, r.samples.data()))
      << in->geterror();
  return r;
}

// Each case writes the pattern with default options and compares the file with the image handed to
// the writer, first its layout and then sample by sample.
TEST_F(WrittenFilesTest, EachTypeHoldsTheSamplesAtItsDepth) {
  const struct {
    const char* name;
    Depth depth;
    OIIO::TypeDesc stored;
    int channels;       // RGBA, or RGB where the type has no alpha
    bool premultiplied;  // OpenEXR stores colour so
    double tolerance;   // of 0..1: lossy types only, beyond half a step of the stored type
    bool flat = false;  // every pixel alike: JPEG's colour is lossy
  } cases[] = {
      {"rgba8.tif", Depth::U8, OIIO::TypeDesc::UINT8, 4, false, 0},
      {"rgba16.tif", Depth::U16, OIIO::TypeDesc::UINT16, 4, false, 0},
      {"float.tif", Depth::F32, OIIO::TypeDesc::FLOAT, 4, false, 0},
      {"rgba8.dpx", Depth::U8, OIIO::TypeDesc::UINT8, 4, false, 0},
      {"rgba16.dpx", Depth::U16, OIIO::TypeDesc::UINT16, 4, false, 0},
      {"rgba8.tga", Depth::U8, OIIO::TypeDesc::UINT8, 4, false, 0},
      {"rgb8.jpg", Depth::U8, OIIO::TypeDesc::UINT8, 3, false, 0.01, true},
      {"float.hdr", Depth::F32, OIIO::TypeDesc::FLOAT, 3, false, 0.01},
      {"float.exr", Depth::F32, OIIO::TypeDesc::FLOAT, 4, true, 0},
      {"rgba16.png", Depth::U16, OIIO::TypeDesc::UINT16, 4, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No alpha in JPEG and Radiance HDR: opaque images.
    const Image image = Pattern(c.depth, c.channels == 3, c.flat);
    const auto written = simhost::image::WriteImage(image.AsView(), Path(c.name));
    ASSERT_TRUE(written.ok()) << written.error;
    const Read r = ReadWithOpenImageIo(Path(c.name));
    // These three stop the test rather than let it go on: the loop below indexes the samples by
    // the image's size and the case's channels, and would run past the end if the file had fewer.
    // A failed read, with its width of 0, ends here too.
    ASSERT_EQ(r.layout.width, image.width);
    ASSERT_EQ(r.layout.height, image.height);
    ASSERT_EQ(r.layout.nchannels, c.channels);
    EXPECT_EQ(r.layout.format, c.stored);
    // The image already rounded to its depth, brought back to float: what the pattern lost on its
    // way to 8 or 16 bits is not held against the file.
    const Image want = simhost::image::ConvertDepth(image, Depth::F32);
    // Half a step of the stored integer. It is needed at 16 bits because the host's white is 32768
    // and the file's 65535: 0.25 is 8192 to the host but 16383.75 in the file, so the nearest
    // sample, 16384, is already off by a quarter of a step.
    const double step = c.stored == OIIO::TypeDesc::UINT8    ? 0.5 / 255
                        : c.stored == OIIO::TypeDesc::UINT16 ? 0.5 / 65535
                                                             : 0;
    const auto* p = reinterpret_cast<const PF_PixelFloat*>(want.bytes.data());
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width * image.height); ++i) {
      const float a = p[i].alpha;
      const float rgba[4] = {p[i].red, p[i].green, p[i].blue, a};
      // With three channels the loop stops before alpha, which those files do not hold.
      for (std::size_t k = 0; k < static_cast<std::size_t>(c.channels); ++k) {
        // Only colour is multiplied, never alpha itself. The second pixel, red 0.25 at alpha 0.25,
        // is expected as 0.0625 in OpenEXR and as 0.25 elsewhere.
        const double expected = c.premultiplied && k < 3 ? rgba[k] * a : rgba[k];
        // The last term covers single-precision rounding in the scaling to 0..1; for the float
        // TIFF and OpenEXR cases, whose tolerance and step are 0, it is the whole allowance.
        EXPECT_NEAR(r.samples[i * static_cast<std::size_t>(c.channels) + k], expected,
                    c.tolerance + step + 1e-6)
            << "pixel " << i << " channel " << k;
      }
    }
  }
}

// The samples and compression asked for, or the defaults, as OpenImageIO
// reads them back, and as simhost's own reader records them for an output
// written as its layer was; the pixels within half a step of the samples.
TEST_F(WrittenFilesTest, TheSamplesAndCompressionAskedFor) {
  using simhost::image::SampleType;
  const auto none = std::nullopt;
  const struct {
    const char* name;
    Depth depth;
    // An empty value here, or an empty compression, leaves the choice to WriteImage.
    std::optional<SampleType> samples;
    const char* compression;
    OIIO::TypeDesc stored;
    // Kept apart from the stored type because the library hands over 10 and 12-bit DPX samples in
    // 16-bit integers: only this tells them from true 16-bit ones.
    int bits;               // as OpenImageIO's oiio:BitsPerSample says
    const char* read_back;  // OpenImageIO's compression; "": not checked
    const char* recorded;   // simhost's reader's
    double step;            // of 0..1
  } cases[] = {
      {"eight.exr", Depth::U8, none, "", OIIO::TypeDesc::HALF, 16, "zip", "zip", 0.5 / 255},
      {"sixteen.exr", Depth::U16, none, "", OIIO::TypeDesc::FLOAT, 32, "zip", "zip", 0},
      {"piz.exr", Depth::F32, SampleType::HALF, "piz", OIIO::TypeDesc::HALF, 16, "piz", "piz",
       1.0 / 2048},
      // The library keeps no level in the file.
      {"dwaa.exr", Depth::F32, SampleType::FLOAT, "dwaa:60", OIIO::TypeDesc::FLOAT, 32, "dwaa",
       "dwaa", 0.02},
      {"none.exr", Depth::F32, none, "none", OIIO::TypeDesc::FLOAT, 32, "none", "none", 0},
      // 8 bits to 16 through the host's 16-bit range: within a step.
      {"lzw.tif", Depth::U8, SampleType::UINT16, "lzw", OIIO::TypeDesc::UINT16, 16, "lzw", "lzw",
       1.0 / 65535},
      {"packbits.tif", Depth::U8, none, "packbits", OIIO::TypeDesc::UINT8, 8, "packbits",
       "packbits", 0.5 / 255},
      {"float.tif", Depth::F32, none, "", OIIO::TypeDesc::FLOAT, 32, "zip", "zip", 0},
      // Quantised from 16 bits by the library: within a step.
      {"ten.dpx", Depth::U16, SampleType::UINT10, "", OIIO::TypeDesc::UINT16, 10, "", "",
       1.0 / 1023},
      {"twelve.dpx", Depth::U16, SampleType::UINT12, "", OIIO::TypeDesc::UINT16, 12, "", "",
       1.0 / 4095},
      {"sixteen.png", Depth::U8, SampleType::UINT16, "", OIIO::TypeDesc::UINT16, 16, "", "",
       1.0 / 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opaque, so that premultiplied and straight colour are the same numbers and the OpenEXR cases
    // need no multiplication below.
    const Image image = Pattern(c.depth, true);
    simhost::image::WriteOptions options;
    options.samples = c.samples;
    options.compression = c.compression;
    const auto written = simhost::image::WriteImage(image.AsView(), Path(c.name), options);
    ASSERT_TRUE(written.ok()) << written.error;
    const Read r = ReadWithOpenImageIo(Path(c.name));
    EXPECT_EQ(r.layout.format, c.stored);
    // A file without the attribute counts as using the full width of its stored type: two bytes of
    // HALF give 16.
    EXPECT_EQ(r.layout.get_int_attribute("oiio:BitsPerSample",
                                         static_cast<int>(r.layout.format.size() * 8)),
              c.bits);
    if (*c.read_back) {
      EXPECT_EQ(r.layout.get_string_attribute("compression"), c.read_back);
    }
    const simhost::image::OpenedImage opened = simhost::image::OpenImage(Path(c.name), {});
    ASSERT_TRUE(opened.ok()) << opened.error;
    // What was asked for comes first, since the stored type cannot tell 10 bits from 16: ten.dpx
    // is stored as UINT16 but must be recorded as UINT10. Only where nothing was asked does the
    // stored type decide, as HALF does for eight.exr.
    const SampleType samples =
        c.samples.value_or(c.stored == OIIO::TypeDesc::HALF    ? SampleType::HALF
                           : c.stored == OIIO::TypeDesc::FLOAT ? SampleType::FLOAT
                           : c.stored == OIIO::TypeDesc::UINT8 ? SampleType::UINT8
                                                               : SampleType::UINT16);
    EXPECT_EQ(opened.shape.samples, samples);
    EXPECT_EQ(opened.shape.compression, c.recorded);
    const Image want = simhost::image::ConvertDepth(image, Depth::F32);
    const auto* p = reinterpret_cast<const PF_PixelFloat*>(want.bytes.data());
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width * image.height); ++i) {
      const float rgba[4] = {p[i].red, p[i].green, p[i].blue, p[i].alpha};
      // Four channels without looking at the layout: each type in this table is written with
      // alpha. A case for JPEG or Radiance HDR would need the stride of three used in the test
      // above.
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(r.samples[i * 4 + k], rgba[k], c.step + 1e-6)
            << "pixel " << i << " channel " << k;
    }
  }
}

// The choice alone, from an output's name, the run's depth and what the layer's file held; nothing
// is written. The rows fix the order: samples asked for win, then the layer's own if both the type
// and the depth suit them, then the depth's default. Compression follows the same order, so a TIFF
// layer's lzw is not carried into OpenEXR, which gets zip.
TEST(OutputSamples, TheLayersOwnWhereTheTypeHoldsThemElseTheDepths) {
  using simhost::image::SampleType;
  const auto none = std::nullopt;
  const struct {
    const char* output;
    Depth depth;
    // What the layer's file held, as its reader would record it; the fields named asked and
    // compression below are the user's explicit choice.
    std::optional<SampleType> layer;
    const char* layer_compression;
    std::optional<SampleType> asked;
    const char* compression;
    SampleType samples;
    const char* written_compression;
  } cases[] = {
      {"a.exr", Depth::F32, SampleType::HALF, "piz", none, "", SampleType::HALF, "piz"},
      {"a.exr", Depth::F32, SampleType::FLOAT, "dwaa", none, "", SampleType::FLOAT, "dwaa"},
      {"a.exr", Depth::F32, SampleType::HALF, "", SampleType::FLOAT, "b44", SampleType::FLOAT,
       "b44"},
      // Half keeps 8 bits, not the host's 16.
      {"a.exr", Depth::U8, SampleType::UINT8, "", none, "", SampleType::HALF, "zip"},
      {"a.exr", Depth::U16, SampleType::UINT16, "lzw", none, "", SampleType::FLOAT, "zip"},
      // A half plate in a run at 16 bits: the depth's.
      {"a.exr", Depth::U16, SampleType::HALF, "", none, "", SampleType::FLOAT, "zip"},
      {"a.dpx", Depth::U16, SampleType::UINT10, "", none, "", SampleType::UINT10, ""},
      {"a.dpx", Depth::U16, SampleType::UINT12, "", none, "", SampleType::UINT12, ""},
      {"a.dpx", Depth::U8, SampleType::UINT10, "", none, "", SampleType::UINT8, ""},
      {"a.tif", Depth::U16, SampleType::UINT16, "lzw", none, "", SampleType::UINT16, "lzw"},
      {"a.tif", Depth::F32, SampleType::HALF, "piz", none, "", SampleType::FLOAT, "zip"},
      {"a.tif", Depth::U16, SampleType::UINT10, "", none, "", SampleType::UINT16, "zip"},
      {"a.png", Depth::U16, SampleType::UINT10, "", none, "", SampleType::UINT16, ""},
      {"a.png", Depth::U8, SampleType::UINT8, "", SampleType::UINT16, "", SampleType::UINT16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.output << " at " << static_cast<int>(c.depth) << " from "
                                    << (c.layer ? FactsOf(*c.layer).name : "-"));
    simhost::image::ImageShape layer;
    layer.samples = c.layer;
    layer.compression = c.layer_compression;
    const simhost::image::OutputSamples chosen =
        simhost::image::ChooseOutputSamples(c.output, c.depth, layer, c.asked, c.compression);
    EXPECT_EQ(chosen.samples, c.samples);
    EXPECT_EQ(chosen.compression, c.written_compression);
  }
}

// Without a given depth the deepest layer decides, limited to what the output type holds: layers
// of 8 and 16 bits give 16 in a PNG, and float is cut to 16 there. An empty output name sets no
// limit. A given depth is taken as it is, and the note appears only if a layer loses by it: half
// samples at 8 bits have one, 8-bit samples at 16 bits do not.
TEST(ChooseDepth, TheDeepestLayerTheOutputHoldsWithANoteWhenOneIsCut) {
  using simhost::image::SampleType;
  const auto none = std::nullopt;
  const struct {
    std::vector<std::optional<SampleType>> layers;
    const char* output;
    std::optional<Depth> given;
    Depth depth;
    const char* note;  // a part of it; "": none
  } cases[] = {
      {{SampleType::UINT8, SampleType::UINT8}, "o.png", none, Depth::U8, ""},
      {{SampleType::UINT8, SampleType::UINT16}, "o.png", none, Depth::U16, ""},
      {{SampleType::UINT10}, "o.dpx", none, Depth::U16, ""},
      {{SampleType::UINT12, SampleType::UINT8}, "o.tif", none, Depth::U16, ""},
      {{SampleType::HALF}, "o.exr", none, Depth::F32, ""},
      {{SampleType::UINT8, SampleType::FLOAT}, "o.exr", none, Depth::F32, ""},
      {{SampleType::FLOAT}, "", none, Depth::F32, ""},
      {{SampleType::FLOAT},
       "o.png",
       none,
       Depth::U16,
       "a layer's float samples are cut to 16 bits (PNG holds no float); --depth 32 with an "
       "output of OpenEXR (.exr), TIFF (.tif), Radiance HDR (.hdr) keeps them"},
      {{SampleType::UINT16},
       "o.jpg",
       none,
       Depth::U8,
       "a layer's 16-bit samples are cut to 8 bits (JPEG holds no 16-bit); --depth 16 with an "
       "output of"},
      // Radiance HDR holds only float: 8-bit layers go up to it.
      {{SampleType::UINT8}, "o.hdr", none, Depth::F32, ""},
      {{SampleType::HALF},
       "o.exr",
       Depth::U8,
       Depth::U8,
       "a layer's float samples are cut to 8 bits; --depth 32 keeps them"},
      {{SampleType::UINT8}, "o.exr", Depth::U16, Depth::U16, ""},
  };
  for (const auto& c : cases) {
    std::vector<simhost::image::ImageShape> shapes;
    for (const auto& samples : c.layers) {
      shapes.emplace_back();
      shapes.back().samples = samples;
    }
    // The trace reads the first layer's samples, so each row needs at least one layer, and that
    // one with a value.
    SCOPED_TRACE(testing::Message() << c.output << " from " << shapes.size() << " layers, first "
                                    << FactsOf(*c.layers.front()).name);
    const simhost::image::DepthChoice choice =
        simhost::image::ChooseDepth(shapes, c.output, c.given);
    EXPECT_EQ(choice.depth, c.depth);
    // The expected texts spell options as flags (--depth 32), so the note is put through AsFlags
    // before the search; a failure prints it as it was returned.
    const std::string said = kx::test::AsFlags(choice.note);
    // A row without a note demands that none is given, as a search for an empty string would
    // succeed in any note.
    if (*c.note)
      EXPECT_NE(said.find(c.note), std::string::npos) << choice.note;
    else
      EXPECT_EQ(choice.note, "");
  }
}

// Covers both kinds of refusal, a depth the type lacks and an extension that is not known, and
// holds WriteImage and CheckOutputType to the same wording.
TEST_F(WrittenFilesTest, ADepthTheTypeCannotHoldIsRefusedBeforeWriting) {
  const struct {
    const char* name;
    Depth depth;
    const char* message;
  } cases[] = {
      {"float.png", Depth::F32,
       "PNG holds 8 bits and 16 bits per channel, not 32-bit float (--depth 32): --depth 8 or 16 "
       "writes it; the types that hold 32-bit float are OpenEXR (.exr), TIFF (.tif), Radiance HDR (.hdr)"},
      {"float.pam", Depth::F32, "PAM holds 8 bits and 16 bits per channel, not 32-bit float"},
      {"deep.jpg", Depth::U16,
       "JPEG holds 8 bits per channel, not 16 bits (--depth 16): --depth 8 writes it; the types "
       "that hold 16 bits are "
       "PNG (.png), OpenEXR (.exr), TIFF (.tif), DPX (.dpx), PAM (.pam)"},
      {"deep.tga", Depth::U16, "Targa holds 8 bits per channel, not 16 bits"},
      {"float.dpx", Depth::F32, "DPX holds 8 bits and 16 bits per channel, not 32-bit float"},
      {"eight.hdr", Depth::U8,
       "Radiance HDR holds float per channel, not 8 bits (--depth 8): --depth 32 writes it"},
      {"out.bmp", Depth::U8,
       "unknown image type '.bmp' (the types written are .png, .exr, .tif, .tiff, .jpg, .jpeg, "
       ".dpx, .hdr, .pam, .tga)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = Pattern(c.depth, false);
    const auto written = simhost::image::WriteImage(image.AsView(), Path(c.name));
    EXPECT_FALSE(written.ok());
    const std::string said = kx::test::AsFlags(written.error);
    EXPECT_NE(said.find(c.message), std::string::npos) << written.error;
    // WriteImage's error is the path, two separating characters and then the message, while
    // CheckOutputType gives the message alone; the prefix is cut off before the two are compared.
    EXPECT_EQ(simhost::image::CheckOutputType(Path(c.name), c.depth),
              written.error.substr(Path(c.name).string().size() + 2));
  }
  // Looked at once, after all the cases: a file created before its depth was checked, even an
  // empty one, would still be in the folder.
  EXPECT_TRUE(Entries().empty());
  // A depth the type holds, and the type alone, pass.
  EXPECT_EQ(simhost::image::CheckOutputType(Path("x.tif"), Depth::F32), "");
  EXPECT_EQ(simhost::image::CheckOutputType(Path("x.exr"), Depth::U8), "");
  // Without a depth only the extension is judged.
  EXPECT_EQ(simhost::image::CheckOutputType(Path("x.png")), "");
}

// --par 2/1 and an output at (-3, 4) in a layer of 20x10: OpenEXR's data
// window is the output where it lies, its display window the layer, its
// pixelAspectRatio the ratio; PNG's pHYs and TIFF's resolutions say the
// ratio (pixels per unit down over across).
TEST_F(WrittenFilesTest, TheGeometryGoesIntoTheFile) {
  simhost::image::WriteOptions options;
  // In order: the pixel ratio 2 over 1, the output's left and top, the layer's width and height.
  // The 5 by 3 pattern then covers x from -3 to 1 and y from 4 to 6, so three of its columns lie
  // left of the layer; a writer that clipped the output or moved it to 0 would be caught.
  options.geometry = simhost::image::Geometry{2, 1, -3, 4, 20, 10};
  const Image f = Pattern(Depth::F32, false);
  ASSERT_TRUE(simhost::image::WriteImage(f.AsView(), Path("g.exr"), options).ok());
  const Read exr = ReadWithOpenImageIo(Path("g.exr"));
  EXPECT_EQ(exr.layout.x, -3);
  EXPECT_EQ(exr.layout.y, 4);
  // The data window keeps the output's own width, columns outside the layer included.
  EXPECT_EQ(exr.layout.width, f.width);
  EXPECT_EQ(exr.layout.full_x, 0);
  EXPECT_EQ(exr.layout.full_y, 0);
  EXPECT_EQ(exr.layout.full_width, 20);
  EXPECT_EQ(exr.layout.full_height, 10);
  EXPECT_FLOAT_EQ(exr.layout.get_float_attribute("PixelAspectRatio"), 2.0f);
  // Read back by simhost: the layer, the output in it.
  const auto back = simhost::image::ReadImage(Path("g.exr"));
  ASSERT_TRUE(back.ok()) << back.error;
  // The reader gives back the whole 20 by 10 layer, not the 5 by 3 pixels stored.
  EXPECT_EQ(back.image.width, 20);
  EXPECT_EQ(back.image.height, 10);

  for (const char* name : {"g.png", "g.tif"}) {
    SCOPED_TRACE(name);
    const Image image = Pattern(Depth::U8, false);
    ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), Path(name), options).ok());
    const Read r = ReadWithOpenImageIo(Path(name));
    // A pixel twice as wide as it is high fits half as often into a unit across as down: 1 across
    // and 2 down, whose quotient 2 / 1 is the ratio checked below.
    EXPECT_FLOAT_EQ(r.layout.get_float_attribute("XResolution"), 1.0f);
    EXPECT_FLOAT_EQ(r.layout.get_float_attribute("YResolution"), 2.0f);
    EXPECT_FLOAT_EQ(r.layout.get_float_attribute("PixelAspectRatio"), 2.0f);
    // simhost's own reader takes the file with its new chunk or tags.
    kx::test::ExpectReadsBackExactly(Path(name), image);
  }
}

}  // namespace
