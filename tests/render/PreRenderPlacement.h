// One pre-render placement: the scene's two layers, the downsampling and
// the request, with what the host must be left with: both rectangles and
// the record. Checked against the effect linked in and against the built
// module loaded from its path.
#pragma once

#include <gtest/gtest.h>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/render/PreRenderRecord.h"
#include "tests/support/RectPrint.h"

namespace kx_test {

struct PlacementCase {
  const char* name;
  simhost::Layer effect_layer;
  simhost::Layer top_layer;
  PF_RationalScale dsx, dsy;
  PF_LRect request;
  PF_LRect max_result_rect, result_rect;
  RecordFields record;
};

inline void ExpectPlacement(simhost::Host& host, const PlacementCase& c) {
  host.scene().effect_layer = c.effect_layer;
  host.scene().top_layer = c.top_layer;
  host.inputs().downsample_x = c.dsx;
  host.inputs().downsample_y = c.dsy;
  const simhost::PreRenderResult r = host.SmartPreRender(c.request);

  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  EXPECT_EQ(r.output.max_result_rect, c.max_result_rect);
  EXPECT_EQ(r.output.result_rect, c.result_rect);
  EXPECT_EQ(RecordOf(r), c.record);
  EXPECT_FALSE(r.pre_render_handle.empty());
  ASSERT_EQ(r.checkouts.size(), 3u);
  EXPECT_EQ(r.checkouts[2].request.rect, r.checkouts[1].max_rect);
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace kx_test
