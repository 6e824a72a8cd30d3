// simhost: the simulated After Effects host, from the command line.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "simhost/cli/Help.h"
#include "simhost/cli/InfoCommand.h"
#include "simhost/cli/ModesCommand.h"
#include "simhost/cli/RenderCommand.h"
#include "simhost/cli/SheetCommand.h"
#include "simhost/image/ImageFiles.h"
#include "simhost/image/Temporaries.h"

namespace {

std::string VersionText() {
  const bool libraries = std::string(simhost::image::IntegerImageExtension()) == ".png";
  return "simhost " KX_VERSION " (KX Composite), the simulated After Effects host\nimage files: " +
         std::string(libraries ? "PNG (8 and 16 bits), OpenEXR (float), PAM" : "PAM only");
}

// A first argument that is no option must name a subcommand, and one must
// be given: CLI11 alone would only say that one is required.
bool IsUnknownSubcommand(const CLI::App& app, int argc, char** argv, std::string& message) {
  if (argc >= 2 && argv[1][0] == '-')
    return false;
  const std::string word = argc >= 2 ? argv[1] : "";
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->check_name(word))
      return false;
    names.push_back(sub->get_name());
  }
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + name;
  const std::string nearest = simhost::cli::Nearest(word, names);
  if (word.empty()) {
    message = "a subcommand is required: " + list + " (simhost --help)";
    return true;
  }
  message = "unknown subcommand \"" + word + "\"" +
            (nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)") +
            "; the subcommands are " + list + " (simhost --help)";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"simhost: loads an After Effects effect module into a simulated host"};
  simhost::cli::UseWrappingHelp(app);
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText(), "Print the version and the image files read");
  int exit_code = 0;
  simhost::cli::AddInfoCommand(app, exit_code);
  simhost::cli::AddModesCommand(app, exit_code);
  simhost::cli::AddRenderCommand(app, exit_code);
  simhost::cli::AddSheetCommand(app, exit_code);
  simhost::cli::SetExamples(app,
                            {{"What the host learns from the effect `make demo` builds",
                              "simhost info --effect " + std::string(simhost::cli::EXAMPLE_EFFECT)},
                             {"The help of one subcommand", "simhost render --help"}});
  if (std::string message; IsUnknownSubcommand(app, argc, argv, message)) {
    std::cerr << "simhost: " << message << "\n";
    return 2;
  }
  simhost::image::RemoveTemporariesOnSignal();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line naming the flag, and the status of any unusable input.
    std::cerr << "simhost: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "simhost: " << e.what() << "\n";
    return 2;
  }
  return exit_code;
}
