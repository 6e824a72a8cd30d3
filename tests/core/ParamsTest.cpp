// The parameters the host keeps: copies of what add_param declared, the
// values of later commands, and ui_flags changed only through PF_UpdateParamUI.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"

namespace simhost_test {
namespace {

// Drives two small fake effects through the host and checks what the host keeps of their
// parameters. PopupAndBox declares a popup and a checkbox, then acts as a probe: command 25 echoes
// the values it checks out, and the UI commands derive the checkbox's flags from the popup.
// BadDeclarations sends mismatched declarations, and its test searches the problems the host
// reports. Each test sends parameter setup first, because the later commands work on the
// parameters declared there.
constexpr PF_ParamIndex POPUP = 1;
constexpr PF_ParamIndex BOX = 2;

// Declares a popup whose menu text lives on the stack and is scribbled over
// after add_param, then a checkbox. On the UI commands it greys the
// checkbox while the popup is on entry 2. On render-less command 25 it
// reports the values checkout_param gives into return_msg.
PF_Err PopupAndBox(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef*,
                   void*) {
  if (cmd == PF_Cmd_PARAMS_SETUP) {
    char menu[] = "One|Two|Three";
    PF_ParamDef popup{};
    popup.param_type = PF_Param_POPUP;
    popup.uu.id = 1;
    std::strcpy(popup.name, "Mode");
    popup.u.pd.num_choices = 3;
    popup.u.pd.dephault = 1;
    // Differs from the default of 1, so the test can tell which of the two the host starts from.
    popup.u.pd.value = 3;  // the host starts from the default
    popup.u.pd.u.namesptr = menu;
    PF_Err err = in->inter.add_param(in->effect_ref, -1, &popup);
    // Overwrites the 13 characters and keeps the terminating null. A host that stored the pointer
    // instead of the text would then list x's as the popup's entries.
    std::memset(menu, 'x', sizeof menu - 1);
    PF_ParamDef box{};
    box.param_type = PF_Param_CHECKBOX;
    box.uu.id = 2;
    box.u.bd.dephault = 1;
    box.u.bd.u.nameptr = "Label";
    if (!err)
      err = in->inter.add_param(in->effect_ref, -1, &box);
    // The count includes the layer at index 0, which the effect does not add itself: 1 + 2 = 3. It
    // stays unset if either add_param failed.
    if (!err)
      out->num_params = 3;
    return err;
  }
  if (cmd == PF_Cmd_USER_CHANGED_PARAM || cmd == PF_Cmd_UPDATE_PARAMS_UI) {
    // Edits a copy, so the params array stays as the host passed it, which the walk test checks
    // with ParamsUntouched. Copying the whole definition also keeps the other fields equal to the
    // host's, hence other_fields_differ=0.
    PF_ParamDef copy = *params[BOX];
    // Entries other than 2 give 0, which clears a flag set by an earlier command.
    copy.ui_flags = params[POPUP]->u.pd.value == 2 ? PF_PUI_DISABLED : 0;
    const auto* utils = Acquire<PF_ParamUtilsSuite2>(in, kPFParamUtilsSuite, 2);
    const PF_Err err = utils->PF_UpdateParamUI(in->effect_ref, BOX, &copy);
    Release(in, kPFParamUtilsSuite, 2);
    return err;
  }
  if (cmd == 25) {
    PF_ParamDef popup{};
    PF_ParamDef box{};
    in->inter.checkout_param(in->effect_ref, POPUP, 0, 1, 30, &popup);
    in->inter.checkout_param(in->effect_ref, BOX, 0, 1, 30, &box);
    std::snprintf(out->return_msg, sizeof out->return_msg, "%d %d", popup.u.pd.value,
                  box.u.bd.value);
    // Both checkouts are returned before the command ends.
    in->inter.checkin_param(in->effect_ref, &box);
    in->inter.checkin_param(in->effect_ref, &popup);
  }
  return PF_Err_NONE;
}

TEST(ParamsTest, KeepsCopiesOfTheDefinitions) {
  simhost::Host host(&PopupAndBox, nullptr);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  ASSERT_EQ(host.ParamCount(), 3);
  EXPECT_EQ(host.PopupEntries(POPUP), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(host.CheckboxLabel(BOX), "Label");
  EXPECT_EQ(host.Param(POPUP).u.pd.value, 1) << "values start at the default";
  EXPECT_EQ(host.Param(0).param_type, PF_Param_LAYER);
}

TEST(ParamsTest, CommandsSeeKeptAndPerCommandValues) {
  simhost::Host host(&PopupAndBox, nullptr);
  host.ParamsSetup();
  EXPECT_STREQ(host.Send(25).out_after.return_msg, "1 1");
  host.SetParamValue(POPUP, 3);
  EXPECT_STREQ(host.Send(25).out_after.return_msg, "3 1");
  // Overrides the checkbox for the commands that follow, while SetParamValue above changed the
  // value the host keeps. Command 25 therefore reads 0 here, though Param(BOX) still holds 1.
  host.inputs().param_values[BOX] = 0;
  EXPECT_STREQ(host.Send(25).out_after.return_msg, "3 0");
  EXPECT_EQ(host.Param(BOX).u.bd.value, 1) << "a per-command value leaves the kept one";
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST(ParamsTest, UpdateParamUiWalk) {
  simhost::Host host(&PopupAndBox, nullptr);
  host.ParamsSetup();
  struct Step {
    int32_t entry;
    PF_ParamUIFlags flags;
  };
  // Visits entry 2 twice with entry 3 between, so the flag has to be set, cleared, set again and
  // cleared again. Entries 3 and 1 show that both of the other choices clear it.
  for (const Step step :
       {Step{2, PF_PUI_DISABLED}, Step{3, 0}, Step{2, PF_PUI_DISABLED}, Step{1, 0}}) {
    const simhost::CommandResult r = host.UserChangedParam(POPUP, step.entry);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(host.Param(BOX).ui_flags, step.flags) << "entry " << step.entry;
    EXPECT_EQ(host.Param(BOX).u.bd.value, 1) << "the tick is untouched";
    EXPECT_EQ(r.journal.Find("PF_UpdateParamUI")[0].result.Int("other_fields_differ"), 0);
    EXPECT_TRUE(r.ParamsUntouched());
    // The next command's array carries the flags the host keeps.
    EXPECT_EQ(host.UpdateParamsUi().params_before[BOX].ui_flags, step.flags);
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Adds a popup that claims 4 choices with a two-entry menu, and does so on whatever command
// arrives. The second command the test sends therefore calls add_param outside setup.
PF_Err BadDeclarations(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*,
                       void*) {
  PF_ParamDef popup{};
  popup.param_type = PF_Param_POPUP;
  popup.uu.id = 1;
  popup.u.pd.num_choices = 4;
  popup.u.pd.dephault = 1;
  popup.u.pd.u.namesptr = "A|B";
  in->inter.add_param(in->effect_ref, -1, &popup);
  // Declares 9 where the host has 2, the layer at index 0 and the one popup.
  if (cmd == PF_Cmd_PARAMS_SETUP)
    out->num_params = 9;
  return PF_Err_NONE;
}

TEST(ParamsTest, ReportsBadDeclarations) {
  simhost::Host host(&BadDeclarations, nullptr);
  const simhost::CommandResult setup = host.ParamsSetup();
  const simhost::CommandResult later = host.UpdateParamsUi();
  // Looks for part of a message, so the order of the problems and any further ones do not matter.
  auto has = [](const simhost::CommandResult& r, const std::string& text) {
    for (const std::string& p : r.problems) {
      if (p.find(text) != std::string::npos)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(has(setup, "popup declares 4 choices, its menu has 2")) << setup.ToString();
  EXPECT_TRUE(has(setup, "num_params is 9, but 2 parameters are declared")) << setup.ToString();
  EXPECT_TRUE(has(later, "add_param outside parameter setup")) << later.ToString();
}

}  // namespace
}  // namespace simhost_test
