// simhost: the simulated After Effects host, from the command line.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "simhost/cli/InfoCommand.h"
#include "simhost/cli/RenderCommand.h"
#include "simhost/cli/SheetCommand.h"

int main(int argc, char** argv) {
  CLI::App app{"simhost: loads an After Effects effect module into a simulated host"};
  app.require_subcommand(1);
  int exit_code = 0;
  simhost::cli::AddInfoCommand(app, exit_code);
  simhost::cli::AddRenderCommand(app, exit_code);
  simhost::cli::AddSheetCommand(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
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
