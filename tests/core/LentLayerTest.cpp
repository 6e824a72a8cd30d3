// The layer worlds render lends: the part of the layer's image itself (its
// rowbytes, no copy) unless an override changes the world, the same pixels
// either way, and an effect that writes into one reported, whether it
// writes through memory or through the host's pixel services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"

namespace simhost_test {
namespace {

using simhost::image::Image;

// What Borrower does with the lent world after copying it. It is a template argument because an
// entry point is a plain function and can carry no state. The two WRITE values differ in whether
// the world is checked in before render returns, which are two moments at which the host has to
// notice the change.
enum class Use { READ, WRITE_AND_CHECK_IN, WRITE_AND_KEEP, FILL };

// Pre-render: checks out the effect's layer. Render: says where the lent
// world's pixels are ("data rowbytes"), copies it into the output and
// then uses it as `use` says.
template <Use use>
void Borrower(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef*[], void* extra) {
  if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    CheckoutInput(in, extra);
    // Promises exactly the requested area, so the output has the request's size and can be
    // compared with it directly.
    PreRender(extra)->output->result_rect = PreRender(extra)->input->output_request.rect;
    return;
  }
  if (cmd != PF_Cmd_SMART_RENDER)
    return;
  PF_SmartRenderCallbacks* cb = Render(extra)->cb;
  PF_EffectWorld* input = nullptr;
  PF_EffectWorld* output = nullptr;
  // An error or a null world ends render before the message is written, and the tests' address
  // checks then fail.
  if (cb->checkout_layer_pixels(in->effect_ref, 0, &input) || !input ||
      cb->checkout_output(in->effect_ref, &output) || !output) {
    return;
  }
  // Must keep the same format as Where, since the tests compare the two texts.
  std::snprintf(out->return_msg, sizeof out->return_msg, "%p %d", input->data, input->rowbytes);
  // Copied before any write, so the output shows the layer's pixels as they were lent.
  in->utils->copy(in->effect_ref, input, output, nullptr, nullptr);
  // In a packed world of 5 by 4 pixels the changed byte is 3 * 20 + 5 * 4 - 1 = 79. Flipping one
  // bit always changes the value, whatever it was, so the write cannot go unseen by chance.
  if (use == Use::WRITE_AND_CHECK_IN || use == Use::WRITE_AND_KEEP) {
    // The last byte of the world's last pixel.
    auto* last =
        static_cast<unsigned char*>(input->data) +
        static_cast<std::size_t>(input->height - 1) * static_cast<std::size_t>(input->rowbytes) +
        static_cast<std::size_t>(input->width) * sizeof(PF_Pixel) - 1;
    *last = static_cast<unsigned char>(*last ^ 0x40);
  }
  // Here the host itself does the drawing, with the lent world as the target, so it can refuse
  // before any pixel changes.
  if (use == Use::FILL)
    in->utils->fill(in->effect_ref, nullptr, nullptr, input);
  // WRITE_AND_KEEP leaves the checkout open, so its write has to be found when render ends.
  if (use != Use::WRITE_AND_KEEP)
    cb->checkin_layer_pixels(in->effect_ref, 0);
}

constexpr int32_t WIDTH = 8, HEIGHT = 6;
// Left, top, right, bottom: 5 by 4 pixels that touch no edge of the 8 by 6 layer. The left and top
// offsets differ, so mixing up rows and columns shows.
constexpr PF_LRect REQUEST{2, 1, 7, 5};

std::shared_ptr<Image> Numbered() {
  auto image = std::make_shared<Image>(Image::Blank(simhost::pixels::Depth::U8, WIDTH, HEIGHT));
  // The values wrap at 256, and a step of 7 repeats only after 256 bytes, so a shifted row does
  // not match by accident.
  for (std::size_t i = 0; i < image->bytes.size(); ++i)
    image->bytes[i] = static_cast<std::byte>(i * 7 + 3);
  return image;
}

struct Lent {
  simhost::RenderResult render;
  std::string where;  // the lent world's "data rowbytes" as the effect saw them
};

// Runs one whole frame in a fresh host. The image is shared, not cloned, so the caller can compare
// addresses and see writes to its bytes.
Lent RenderWith(PF_Err (*effect)(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*,
                                 void*),
                const std::shared_ptr<Image>& image, bool override_world) {
  simhost::Host host(effect, nullptr);
  host.ParamsSetup();
  // The layer and the override must be in place before pre-render, which checks the layer out.
  host.scene().effect_layer = simhost::Layer{WIDTH, HEIGHT, {1, 1}, std::nullopt, image};
  // A pixel aspect ratio of 3:2 instead of the layer's 1:1 changes the world's description but not
  // its pixels.
  if (override_world)
    host.overrides().layers[0].pix_aspect_ratio = PF_RationalScale{3, 2};
  host.SmartPreRender(REQUEST);
  Lent lent{host.SmartRender(), {}};
  lent.where = lent.render.out_after.return_msg;
  return lent;
}

std::string Where(const void* data, int32_t rowbytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%p %d", data, rowbytes);
  return text;
}

// The output holds the request's part of the image, pixel for pixel.
void ExpectRequestOf(const Image& image, const Image& output) {
  // These checks guard the memcmp below. Failing here leaves only this helper; the calling test
  // goes on.
  ASSERT_EQ(output.width, REQUEST.right - REQUEST.left);
  ASSERT_EQ(output.height, REQUEST.bottom - REQUEST.top);
  for (int32_t y = 0; y < output.height; ++y) {
    // Compares 20 bytes a row, so padding at a row's end does not count. With image rows of 32
    // bytes, output row 0 is matched from byte 1 * 32 + 2 * 4 = 40.
    EXPECT_EQ(
        std::memcmp(output.bytes.data() + static_cast<std::size_t>(y * output.rowbytes),
                    image.bytes.data() + static_cast<std::size_t>(
                                             (y + REQUEST.top) * image.rowbytes + REQUEST.left * 4),
                    static_cast<std::size_t>(output.width) * 4),
        0)
        << "row " << y;
  }
}

TEST(LentLayerTest, TheWorldIsThePartOfTheImageUnlessAnOverrideChangesIt) {
  const auto image = Numbered();
  const Lent shared = RenderWith(&Fake<Borrower<Use::READ>>, image, false);
  EXPECT_NO_HOST_PROBLEMS(shared.render);
  // Equal address and rowbytes prove that the world is a window into the image, not a copy.
  EXPECT_EQ(shared.where,
            Where(image->bytes.data() + REQUEST.top * image->rowbytes + REQUEST.left * 4,
                  image->rowbytes));
  ExpectRequestOf(*image, shared.render.output);

  const Lent own = RenderWith(&Fake<Borrower<Use::READ>>, image, true);
  EXPECT_NO_HOST_PROBLEMS(own.render);
  // The address of a separate world cannot be predicted, so only the text from the space on is
  // compared: 5 pixels of 4 bytes make 20. This needs Borrower to have written its message.
  EXPECT_EQ(own.where.substr(own.where.find(' ')), " 20") << "packed rows of a world of its own";
  ExpectRequestOf(*image, own.render.output);
}

TEST(LentLayerTest, AnEffectThatWritesIntoALentLayerIsReported) {
  const struct {
    const char* name;
    PF_Err (*effect)(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*);
    bool override_world;
    const char* problem;
  } cases[] = {
      {"written, then checked in", &Fake<Borrower<Use::WRITE_AND_CHECK_IN>>, false,
       "SmartRender: the effect wrote into the world lent for checkout id 0, which it may only "
       "read"},
      {"written and kept to the end", &Fake<Borrower<Use::WRITE_AND_KEEP>>, false,
       "SmartRender: the effect wrote into the world lent for checkout id 0, which it may only "
       "read"},
      {"written in a world of its own", &Fake<Borrower<Use::WRITE_AND_CHECK_IN>>, true,
       "SmartRender: the effect wrote into the world lent for checkout id 0, which it may only "
       "read"},
      {"filled by the host", &Fake<Borrower<Use::FILL>>, false,
       "SmartRender: fill into the world lent for checkout id 0, which the effect may only read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new image for each case, because the effects that write through memory can change the
    // layer's own bytes.
    const auto image = Numbered();
    const Lent lent = RenderWith(c.effect, image, c.override_world);
    // Exactly one problem: a write must not be reported both at checkin and at the end. It also
    // guards the index below, and a failure skips the remaining cases.
    ASSERT_EQ(lent.render.problems.size(), 1u) << lent.render.ToString();
    EXPECT_EQ(lent.render.problems[0], c.problem);
    // Only the fill can be held back by the host; a write through memory has already happened when
    // it is found.
    if (c.effect == &Fake<Borrower<Use::FILL>>) {
      EXPECT_TRUE(image->bytes == Numbered()->bytes) << "the host drew into the layer's image";
    }
  }
}

}  // namespace
}  // namespace simhost_test
