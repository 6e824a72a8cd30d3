// Parameter setup: the four declarations byte for byte as the effect hands
// them to add_param, what the host then shows, and refused declarations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/entry/EntryTesting.h"
#include "tests/entry/HostSpy.h"
#include "tests/support/MenuTable.h"

namespace entry_test {
namespace {

// PF_Fixed is 16.16 fixed point, so 100.0 is stored as 100 * 65536 = 6553600.
constexpr PF_Fixed PERCENT_100 = 100 * 65536;

// A record that starts as all zero bytes, as every declaration must.
PF_ParamDef Zeroed(PF_ParamType type, A_long id, const char* name, PF_ParamFlags flags) {
  PF_ParamDef def;
  // Clears padding and unused union bytes as well as the named fields. The whole-record memcmp in
  // DeclaresTheFourControlsExactly depends on this, since stray stack bytes would show up as
  // differences.
  std::memset(&def, 0, sizeof def);
  def.param_type = type;
  def.uu.id = id;
  // Unbounded copy: `name`, with its terminator, must fit in def.name.
  std::strcpy(def.name, name);
  def.flags = flags;
  return def;
}

struct Declaration {
  PF_ParamDef def;   // pointers left null: texts are compared on their own
  std::string text;  // the popup's menu or the checkbox's label
};

// Listed in the order of the add_param calls, which is not id order: the ids run 4, 1, 2, 3. The
// test pairs entry i with the i-th recorded call, so reordering this list changes what is checked.
std::vector<Declaration> ExpectedDeclarations() {
  PF_ParamDef top_layer = Zeroed(PF_Param_LAYER, 4, "Top Layer", 0);
  top_layer.u.ld.dephault = -1;  // the effect's own layer

  PF_ParamDef opacity = Zeroed(PF_Param_FIX_SLIDER, 1, "Opacity", 0);
  opacity.u.fd.value = PERCENT_100;
  opacity.u.fd.dephault = PERCENT_100;
  opacity.u.fd.valid_min = 0;
  opacity.u.fd.valid_max = PERCENT_100;
  opacity.u.fd.slider_min = 0;
  opacity.u.fd.slider_max = PERCENT_100;
  opacity.u.fd.precision = 1;
  opacity.u.fd.display_flags = 1;  // percent

  PF_ParamDef mode =
      Zeroed(PF_Param_POPUP, 2, "Transfer Mode", 0x42);  // supervised, not animatable
  mode.u.pd.num_choices = 41;
  // Popup values count from 1, so 3 is the third menu entry.
  mode.u.pd.value = 3;
  mode.u.pd.dephault = 3;  // "In front"

  PF_ParamDef rgb_only = Zeroed(PF_Param_CHECKBOX, 3, "", 0x20);  // collapsed twirly
  rgb_only.u.bd.value = 1;
  rgb_only.u.bd.dephault = 1;

  return {{top_layer, ""}, {opacity, ""}, {mode, kx_test::MenuText()}, {rgb_only, "RGB Only"}};
}

// The text a declaration points to, and the record with that pointer null.
Declaration Split(PF_ParamDef def) {
  // `d` starts as a full copy. The text is read through `def`, and only the copy's pointer is
  // cleared, so that the address of the effect's string never enters the byte comparison.
  Declaration d{def, ""};
  if (def.param_type == PF_Param_POPUP) {
    // A null pointer leaves the text empty, so a missing menu or label fails as a text mismatch
    // instead of being read through. The spy's record holds just the pointer, and it is followed
    // here after the command has returned, so the effect's strings must outlive the add_param
    // call.
    if (def.u.pd.u.namesptr)
      d.text = def.u.pd.u.namesptr;
    d.def.u.pd.u.namesptr = nullptr;
  } else if (def.param_type == PF_Param_CHECKBOX) {
    if (def.u.bd.u.nameptr)
      d.text = def.u.bd.u.nameptr;
    d.def.u.bd.u.nameptr = nullptr;
  }
  return d;
}

// Byte offsets in decimal, each with a leading space so that the list can follow a message
// directly: differences at bytes 4 and 9 give " 4 9", equal records an empty string.
std::string DifferingOffsets(const PF_ParamDef& a, const PF_ParamDef& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  std::string offsets;
  for (std::size_t i = 0; i < sizeof a; ++i) {
    if (x[i] != y[i])
      offsets += " " + std::to_string(i);
  }
  return offsets;
}

// Member order matters: the spy exists before it is installed and is uninstalled before it is
// destroyed, with the host going first of all. The parameters are not declared here, so each test
// sends parameter setup itself.
class ParamsSetupTest : public ::testing::Test {
 protected:
  HostSpy spy;
  ScopedSpy installed{spy};
  simhost::Host host{&SpiedMainEntry, &kx::PluginDataEntryFunction2};
};

TEST_F(ParamsSetupTest, DeclaresTheFourControlsExactly) {
  const simhost::CommandResult r = host.Send(PF_Cmd_PARAMS_SETUP);
  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  const std::vector<Declaration> expected = ExpectedDeclarations();
  // Fatal on a mismatch, because the loop below indexes spy.added by the expected count.
  ASSERT_EQ(spy.added.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("declaration " + std::to_string(i + 1));
    const Declaration actual = Split(spy.added[i]);
    const PF_ParamDef& a = actual.def;
    const PF_ParamDef& e = expected[i].def;
    EXPECT_EQ(spy.added_at[i], -1) << "appended";
    // The fields are compared one by one first so that a failure names the field; the memcmp at
    // the end catches whatever they leave out.
    EXPECT_EQ(a.param_type, e.param_type);
    EXPECT_EQ(a.uu.id, e.uu.id);
    EXPECT_STREQ(a.name, e.name);
    EXPECT_EQ(a.flags, e.flags);
    EXPECT_EQ(a.ui_flags, 0);
    EXPECT_EQ(a.ui_width, 0);
    EXPECT_EQ(a.ui_height, 0);
    EXPECT_EQ(actual.text, expected[i].text);
    // Everything not named above is zero, the rest of the union included.
    EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0)
        << "bytes differ at offsets" << DifferingOffsets(a, e);
  }
  EXPECT_EQ(spy.added[2].u.pd.value, 3);
  EXPECT_EQ(spy.added[1].u.fd.value_str[0], '\0');
  EXPECT_EQ(spy.added[1].u.fd.value_desc[0], '\0');

  // Only num_params is written, and only now that all four are declared.
  PF_OutData others = r.out_after;
  // Putting the old count back into the copy lets one memcmp cover every other byte of out_data.
  others.num_params = r.out_before.num_params;
  // The host's input layer plus the four declared parameters.
  EXPECT_EQ(r.out_after.num_params, 5);
  EXPECT_EQ(std::memcmp(&others, &r.out_before, sizeof others), 0) << "another field written";
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST_F(ParamsSetupTest, HostShowsANewInstanceAsDeclared) {
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  ASSERT_EQ(host.ParamCount(), 5);
  // Host indices start with the input layer at 0, so they match neither the ids nor positions in
  // spy.added: Opacity is index 2 here, id 1, and spy.added[1].
  EXPECT_EQ(host.Param(1).u.ld.dephault, -1) << "Top Layer: the effect's own layer";
  EXPECT_EQ(host.Param(2).u.fd.value, PERCENT_100) << "Opacity 100.0 %";
  EXPECT_EQ(host.Param(3).u.pd.value, 3) << "Transfer Mode on \"In front\"";
  EXPECT_EQ(host.PopupEntries(3), kx_test::MenuNames());
  EXPECT_EQ(kx_test::MenuText().size(), 398u);
  EXPECT_EQ(host.Param(4).u.bd.value, 1) << "RGB Only ticked";
  EXPECT_EQ(host.CheckboxLabel(4), "RGB Only");
  EXPECT_STREQ(host.Param(4).name, "");
}

TEST_F(ParamsSetupTest, JournalShowsTheIdsInDeclarationOrder) {
  const simhost::CommandResult r = host.ParamsSetup();
  // Comparing the whole journal also proves that setup makes no other journaled call, such as
  // acquiring a suite.
  EXPECT_EQ(r.journal.Strs(),
            (std::vector<std::string>{"add_param(index=-1 type=0 id=4 name=\"Top Layer\")",
                                      "add_param(index=-1 type=2 id=1 name=\"Opacity\")",
                                      "add_param(index=-1 type=7 id=2 name=\"Transfer Mode\")",
                                      "add_param(index=-1 type=4 id=3 name=\"\")"}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

// A refused declaration ends parameter setup with the host's code: nothing
// after it is declared and num_params is not written.
struct Refusal {
  // Counts from 1: the add_param call that is refused.
  int nth;
  PF_Err code;
};

class RefusedDeclaration : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedDeclaration, EndsSetupWithTheHostsCode) {
  const Refusal c = GetParam();
  HostSpy spy;
  ScopedSpy installed(spy);
  simhost::Host host(&SpiedMainEntry, &kx::PluginDataEntryFunction2);
  host.faults().FailCall("add_param", c.nth, c.code);
  const simhost::CommandResult r = host.Send(PF_Cmd_PARAMS_SETUP);
  EXPECT_EQ(r.err, c.code) << r.ToString();
  EXPECT_EQ(r.journal.Count("add_param"), static_cast<std::size_t>(c.nth)) << r.ToString();
  // The spy records the refused definition too, so it holds one more than the host accepted.
  EXPECT_EQ(spy.added.size(), static_cast<std::size_t>(c.nth));
  // With nth = 3 the host holds the input layer, Top Layer and Opacity, which is 3 again: one
  // input layer plus nth - 1 accepted declarations.
  EXPECT_EQ(host.ParamCount(), c.nth)
      << "the input layer and the declarations before the refused one";
  // Attempted in order up to the refused one, and nothing after it.
  const std::vector<PF_ParamType> order = {PF_Param_LAYER, PF_Param_FIX_SLIDER, PF_Param_POPUP,
                                           PF_Param_CHECKBOX};
  std::vector<PF_ParamType> attempted;
  for (const PF_ParamDef& def : spy.added)
    attempted.push_back(def.param_type);
  // Takes the first nth types, so nth must not exceed the four in `order`.
  EXPECT_EQ(attempted, std::vector<PF_ParamType>(order.begin(), order.begin() + c.nth));
  EXPECT_TRUE(r.OutDataUntouched()) << "num_params written";
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The third declaration is refused with two different codes, one of them negative, to show that
// the host's value is returned unchanged.
INSTANTIATE_TEST_SUITE_P(Declarations, RefusedDeclaration,
                         ::testing::Values(Refusal{1, PF_Err_OUT_OF_MEMORY},
                                           Refusal{2, PF_Err_INVALID_INDEX},
                                           Refusal{3, PF_Err_INVALID_INDEX}, Refusal{3, -12345},
                                           Refusal{4, PF_Err_BAD_CALLBACK_PARAM}),
                         [](const auto& info) {
                           // Test names cannot contain a minus sign, so the code's magnitude is
                           // used: {3, -12345} becomes "Declaration3Code12345". Names must stay
                           // unique, so two refusals of the same declaration need codes of
                           // different magnitude.
                           return "Declaration" + std::to_string(info.param.nth) + "Code" +
                                  std::to_string(info.param.code < 0 ? -info.param.code
                                                                     : info.param.code);
                         });

}  // namespace
}  // namespace entry_test
