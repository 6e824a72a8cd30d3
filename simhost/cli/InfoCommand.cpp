/*
 * Takes an effect module through registration, About, global setup and parameter setup, and prints
 * what each one yielded. RunInfo loads the host and hands it to one Print function per stage; each
 * sends its command, heads its section with the result code and goes on to print even if that code
 * is an error. The order matters, since the later stages build on what the host gathered in the
 * earlier ones. The problems the host noted come last and decide the exit status.
 */
#include "simhost/cli/InfoCommand.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "simhost/Describe.h"
#include "simhost/Host.h"
#include "simhost/Journal.h"
#include "simhost/cli/EffectOption.h"
#include "simhost/cli/Help.h"

namespace simhost::cli {
namespace {

// The value is 16.16 fixed point, so 65536 is one: 6553600 prints as 100.00 and 32768 as 0.50.
std::string Fixed(PF_Fixed value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(2) << static_cast<double>(value) / 65536.0;
  return text.str();
}

std::string Quoted(const std::string& text) {
  return QuotedText(text.c_str());
}

std::string ResultLine(const CommandResult& r) {
  return "result " + std::to_string(r.err);
}

// Prints every registration received, so that a module which registers twice shows both; RunInfo
// then counts anything but one as a problem.
void PrintRegistration(Host& host, std::ostream& out) {
  const CommandResult r = host.Register();
  out << "Registration (" << ResultLine(r) << ")\n";
  const auto registrations = host.registrations();
  if (registrations.empty())
    out << "  the registration callback was never called\n";
  for (const Registration& reg : registrations) {
    out << "  name:           " << Quoted(reg.name) << "\n"
        << "  match name:     " << Quoted(reg.match_name) << "\n"
        << "  category:       " << Quoted(reg.category) << "\n"
        << "  entry point:    " << Quoted(reg.entry_point_name) << "\n"
        << "  kind:           " << HexText(static_cast<uint32_t>(reg.kind)) << " "
        << FourCcText(static_cast<uint32_t>(reg.kind)) << "\n"
        << "  API version:    " << reg.api_version_major << "." << reg.api_version_minor << "\n"
        << "  reserved info:  " << reg.reserved_info << "\n"
        << "  support URL:    " << Quoted(reg.support_url) << "\n";
  }
}

void PrintAbout(Host& host, std::ostream& out) {
  const CommandResult r = host.About();
  out << "About (" << ResultLine(r) << ")\n  ";
  for (const char* p = r.out_after.return_msg;
       *p && p < r.out_after.return_msg + sizeof r.out_after.return_msg; ++p) {
    // The effect's message parts its lines with carriage returns; each becomes a newline and the
    // section's indent.
    if (*p == '\r') {
      out << "\n  ";
    } else {
      out << *p;
    }
  }
  out << "\n";
}

void PrintGlobalSetup(Host& host, std::ostream& out) {
  const CommandResult r = host.GlobalSetup();
  const PF_OutData& o = r.out_after;
  out << "Global setup (" << ResultLine(r) << ")\n"
      << "  version:     " << HexText(o.my_version) << "  " << VersionText(o.my_version) << "\n"
      << "  out_flags:   " << HexText(static_cast<uint32_t>(o.out_flags)) << "  "
      << OutFlagsText(o.out_flags) << "\n"
      << "  out_flags2:  " << HexText(static_cast<uint32_t>(o.out_flags2)) << "  "
      << OutFlags2Text(o.out_flags2) << "\n";
}

void PrintParam(const Host& host, PF_ParamIndex index, std::ostream& out) {
  const PF_ParamDef def = host.Param(index);
  // The name sits in a fixed array that it may fill without a final zero, so its length is bounded
  // by the array.
  const std::string name(def.name, strnlen(def.name, sizeof def.name));
  out << "  " << index << "  id " << def.uu.id << "  " << ParamTypeText(def.param_type) << "  "
      << Quoted(name) << "  flags " << HexText(static_cast<uint32_t>(def.flags)) << "\n";
  // The union member to read depends on the parameter's type; a type without a case here gets just
  // the common line above.
  switch (def.param_type) {
    case PF_Param_LAYER:
      out << "       default " << def.u.ld.dephault
          << (def.u.ld.dephault == PF_LayerDefault_MYSELF ? " (the effect's own layer)" : "")
          << "\n";
      break;
    case PF_Param_FIX_SLIDER:
      out << "       default " << Fixed(def.u.fd.dephault) << ", valid "
          << Fixed(def.u.fd.valid_min) << ".." << Fixed(def.u.fd.valid_max) << ", slider "
          << Fixed(def.u.fd.slider_min) << ".." << Fixed(def.u.fd.slider_max) << ", precision "
          << def.u.fd.precision << ", display flags " << def.u.fd.display_flags << "\n";
      break;
    case PF_Param_CHECKBOX:
      out << "       label " << Quoted(host.CheckboxLabel(index)) << ", default "
          << static_cast<int>(def.u.bd.dephault) << "\n";
      break;
    case PF_Param_POPUP: {
      const auto entries = host.PopupEntries(index);
      out << "       default " << def.u.pd.dephault << ", " << def.u.pd.num_choices
          << " choices:\n";
      for (std::size_t i = 0; i < entries.size(); ++i) {
        // Numbered from 1, as the popup's default is, so the default printed above can be looked
        // up in this list.
        out << "       " << std::setw(3) << i + 1 << "  " << entries[i] << "\n";
      }
      break;
    }
    default:
      break;
  }
}

void PrintParams(Host& host, std::ostream& out) {
  const CommandResult r = host.ParamsSetup();
  out << "Parameters (" << ResultLine(r) << ", num_params " << r.out_after.num_params << ")\n"
      << "  0  the input layer, supplied by the host\n";
  // Starts at 1, as parameter 0 is the input layer already printed. ParamCount is read after
  // ParamsSetup, which is what adds the parameters.
  for (PF_ParamIndex i = 1; i < host.ParamCount(); ++i)
    PrintParam(host, i, out);
}

}  // namespace

void AddInfoCommand(CLI::App& app, Console& console) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand("info",
                                      "Register the effect, send About, global setup and parameter "
                                      "setup, and report what the host learnt");
  AddEffectOption(*info, options->effect, "Path of the effect module (Composite.so / Composite.aex)");
  SetExamples(*info, {{"What the host learns from the effect simhost finds beside it",
                       "simhost info"},
                      {"The same for another build of the module",
                       "simhost info --effect other/Composite.so"}});
  // The callback runs during parsing, after this function has returned: it shares ownership of the
  // options, but holds the console by reference, so the console must outlive the app. The status
  // goes through the console because a callback returns nothing.
  info->callback(
      [options, &console] { console.exit_code = RunInfo(*options, console.out, console.err); });
}

// Returns 2 when the module cannot be loaded, 1 when there are problems and 0 otherwise. The
// result codes of the commands are printed but not tested here.
int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  auto host = Host::Load(options.effect, error);
  if (!host) {
    err << "simhost: " << error << "\n";
    return 2;
  }
  out << "Module " << options.effect << "\n";
  PrintRegistration(*host, out);
  PrintAbout(*host, out);
  PrintGlobalSetup(*host, out);
  PrintParams(*host, out);
  // Read after the last command, so that it covers all four stages; the copy lets the registration
  // count add its own line.
  std::vector<std::string> problems = host->Problems();
  // Both no call and repeated calls count: with two registrations the list gains "called 2 times,
  // not once" and the status becomes 1.
  if (host->registrations().size() != 1) {
    problems.push_back("the registration callback was called " +
                       std::to_string(host->registrations().size()) + " times, not once");
  }
  if (problems.empty()) {
    out << "Host checks: no problems\n";
    return 0;
  }
  out << "Host checks: " << problems.size() << " problem(s)\n";
  for (const std::string& p : problems)
    out << "  " << p << "\n";
  return 1;
}

}  // namespace simhost::cli
