// Pre-render data whose render never comes, or comes after a pre-render that
// failed at some step: the host disposes of what it holds (through the
// effect's deletion callback when one is set and the host uses it, or as a
// handle), and nothing may leak or be disposed of twice.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/robustness/Scenes.h"

namespace robustness {
namespace {

enum class Step { PRE_RENDER, RENDER, END_FRAME };

struct Row {
  const char* name;
  std::vector<Step> steps;
};

const Row ROWS[] = {
    {"PreRenderOnly", {Step::PRE_RENDER, Step::END_FRAME}},
    {"PreRenderThenRender", {Step::PRE_RENDER, Step::RENDER}},
    {"PreRenderTwiceThenRender", {Step::PRE_RENDER, Step::PRE_RENDER, Step::RENDER}},
    {"TwoFramesWithoutRender",
     {Step::PRE_RENDER, Step::END_FRAME, Step::PRE_RENDER, Step::END_FRAME}},
    {"RenderedFrameThenPreRenderOnly",
     {Step::PRE_RENDER, Step::RENDER, Step::PRE_RENDER, Step::END_FRAME}},
};

struct TableParam {
  Row row;
  bool use_deletion_callback;
};

void PrintTo(const TableParam& p, std::ostream* os) {
  *os << p.row.name << (p.use_deletion_callback ? ", deletion callback" : ", host disposes");
}

std::unique_ptr<simhost::Host> NewHost(bool use_deletion_callback) {
  simhost::HostOptions options;
  options.use_delete_pre_render_data_func = use_deletion_callback;
  auto host =
      std::make_unique<simhost::Host>(&kx::MainEntry, &kx::PluginDataEntryFunction2, options);
  host->ParamsSetup();
  BuildScene(*host, Scenes()[0]);
  return host;
}

const PF_LRect REQUEST{0, 0, 96, 64};

class PreRenderTable : public testing::TestWithParam<TableParam> {};

TEST_P(PreRenderTable, NoLeakNoDoubleDisposal) {
  auto host = NewHost(GetParam().use_deletion_callback);
  for (Step step : GetParam().row.steps) {
    switch (step) {
      case Step::PRE_RENDER:
        EXPECT_EQ(host->SmartPreRender(REQUEST).err, PF_Err_NONE);
        break;
      case Step::RENDER: {
        const simhost::RenderResult r = host->SmartRender();
        EXPECT_EQ(r.err, PF_Err_NONE);
        EXPECT_EQ(r.journal.Count("transfer_rect"), 1u) << r.ToString();
        break;
      }
      case Step::END_FRAME:
        host->EndFrame();
        break;
    }
  }
  host->EndFrame();
  EXPECT_EQ(host->LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(*host);
}

std::vector<TableParam> TableParams() {
  std::vector<TableParam> params;
  for (const Row& row : ROWS) {
    params.push_back({row, true});
    params.push_back({row, false});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Rows, PreRenderTable, testing::ValuesIn(TableParams()),
                         [](const auto& info) {
                           return std::string(info.param.row.name) +
                                  (info.param.use_deletion_callback ? "_DeletionCallback"
                                                                    : "_HostDisposes");
                         });

// Pre-render failing at each of its calls (a code, a null result, a thrown
// std::bad_alloc). A host renders only a frame whose pre-render succeeded;
// without a record the render gives the effect's layer alone. After either,
// a clean frame renders as usual.
class PreRenderFailing : public testing::TestWithParam<bool> {};

TEST_P(PreRenderFailing, AtEachStepThenRender) {
  std::size_t calls = 0;
  {
    auto host = NewHost(GetParam());
    calls = host->SmartPreRender(REQUEST).journal.size();
  }
  ASSERT_GT(calls, 0u);
  for (int n = 1; n <= static_cast<int>(calls); ++n) {
    for (int action = 0; action < 3; ++action) {
      SCOPED_TRACE("call " + std::to_string(n) + ", fault " + std::to_string(action));
      auto host = NewHost(GetParam());
      if (action == 0)
        host->faults().FailOrdinal(n, 37);
      if (action == 1)
        host->faults().NullOrdinal(n);
      if (action == 2)
        host->faults().ThrowOrdinal(n);
      const simhost::PreRenderResult pre = host->SmartPreRender(REQUEST);
      host->faults().Clear();
      if (pre.err == PF_Err_NONE) {
        const simhost::RenderResult r = host->SmartRender();
        EXPECT_EQ(r.err, PF_Err_NONE) << r.ToString();
        const bool record = pre.pre_render_bytes.has_value();
        EXPECT_EQ(r.journal.Count("transfer_rect"), record ? 1u : 0u) << r.ToString();
        EXPECT_EQ(r.journal.Count("host_lock_handle"), record ? 1u : 0u) << r.ToString();
      } else {
        EXPECT_FALSE(pre.pre_render_bytes.has_value()) << pre.ToString();
        host->EndFrame();
      }
      EXPECT_EQ(host->SmartPreRender(REQUEST).err, PF_Err_NONE);
      EXPECT_EQ(host->SmartRender().journal.Count("transfer_rect"), 1u);
      host->EndFrame();
      EXPECT_EQ(host->LiveHandles(), 0u);
      EXPECT_NO_HOST_PROBLEMS(*host);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, PreRenderFailing, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "DeletionCallback" : "HostDisposes");
});

}  // namespace
}  // namespace robustness
