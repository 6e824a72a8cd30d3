/*
 * Runs one command line from its arguments to an exit status. The subcommands are registered
 * first, because the checks that follow look names and options up in the app. Those checks refuse
 * a wrong subcommand or option with their own messages before CLI11 parses. Parsing then runs the
 * chosen subcommand's callback, which leaves its status in the console. Refusals past the
 * subcommand check go through Refuse, so that a reader of JSON events gets a result there as well.
 */
#include "simhost/cli/Program.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <ostream>
#include <sstream>

#include "simhost/cli/ArgumentCheck.h"
#include "simhost/cli/Console.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/Help.h"
#include "simhost/cli/InfoCommand.h"
#include "simhost/cli/ModesCommand.h"
#include "simhost/cli/Readout.h"
#include "simhost/cli/RenderCommand.h"
#include "simhost/cli/SheetCommand.h"
#include "simhost/cli/Suggest.h"
#include "simhost/image/ImageFiles.h"

namespace simhost::cli {
namespace {

std::string VersionText() {
  // KX_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
  return "simhost " KX_VERSION " (KX Composite), the simulated After Effects host\nimage files: " +
         image::ImageTypesRead();
}

// A first argument that is no option must name a subcommand, and one must
// be given: CLI11 alone would only say that one is required.
bool IsUnknownSubcommand(const CLI::App& app, int argc, const char* const* argv,
                         std::string& message) {
  // A leading option such as --help or --version needs no subcommand and is left to the later
  // steps.
  if (argc >= 2 && argv[1][0] == '-')
    return false;
  const std::string word = argc >= 2 ? argv[1] : "";
  std::vector<std::string> names;
  // The filter that accepts everything matters: without one, CLI11 returns only the subcommands
  // already parsed, and none are at this point.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->check_name(word))
      return false;
    names.push_back(sub->get_name());
  }
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + name;
  const std::string nearest = Nearest(word, names);
  // No argument and an empty first argument both arrive here as an empty word, for which a
  // suggestion would make no sense.
  if (word.empty()) {
    message = "a subcommand is required: " + list + " (simhost --help)";
    return true;
  }
  message = "unknown subcommand \"" + word + "\"" +
            (nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)") +
            "; the subcommands are " + list + " (simhost --help)";
  return true;
}

// The words after the program's name: the first problem of the
// subcommand's (or, before one, the program's own) options, or empty.
std::string ArgumentsProblem(CLI::App& app, const std::vector<std::string>& args) {
  if (args.empty())
    return {};
  if (args[0].starts_with('-'))
    return UnknownOption(app, args);
  // The name is known to exist, because IsUnknownSubcommand has run before; CLI11 would throw for
  // an unknown one. The name itself is left out of the words to check.
  return ArgumentProblem(*app.get_subcommand(args[0]), {args.begin() + 1, args.end()});
}

// A refusal of the command line: one line on `err` and, for a subcommand
// that prints events (--json), its result on the stream its events take.
int Refuse(const std::string& message, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
  const Failure failure{EXIT_BAD_INPUT, message};
  const bool events = !args.empty() && (args[0] == "render" || args[0] == "sheet");
  // Parsing has not succeeded when this runs, so --json is looked for in the raw words.
  if (!events || std::find(args.begin(), args.end(), "--json") == args.end())
    return Report(failure, err);
  RenderOptions options;
  options.json = true;
  // The output decides which stream the events take: with "-o -" they go to `err`. The bound keeps
  // args[i + 1] in range when -o is the last word, and a later -o replaces an earlier one.
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "--output")
      options.output = args[i + 1];
  }
  // No run took place, so the readout is made uncounted and the result carries no frame counts.
  return Readout(options, out, err, false).Result(failure);
}

}  // namespace

int RunProgram(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err, const ProcessChoices& process) {
  CLI::App app{"simhost: loads an After Effects effect module into a simulated host"};
  UseWrappingHelp(app);
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText(), "Print the version and the image files read");
  // The callbacks keep a reference to this console, so it has to live until parse returns. The 0
  // is the exit status that stands if no callback sets another.
  Console console{in,
                  out,
                  err,
                  0,
                  process.sequence_of_stills,
                  process.out_is_terminal,
                  process.seams};
  AddInfoCommand(app, console);
  AddModesCommand(app, console);
  AddRenderCommand(app, console);
  AddSheetCommand(app, console);
  SetExamples(app,
              {{"What the host learns from the effect simhost finds beside it", "simhost info"},
               {"The help of one subcommand", "simhost render --help"}},
              "Exit status: 0 when every output is written; 1 when the effect fails or misuses "
              "the host; 2 for unusable input (an option, a file or the module), refused "
              "before anything is written.");
  if (std::string message; IsUnknownSubcommand(app, argc, argv, message)) {
    err << "simhost: " << message << "\n";
    return EXIT_BAD_INPUT;
  }
  // From here on args[0] exists and is an option or a known subcommand; anything else was refused
  // above.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (std::string message = ArgumentsProblem(app, args); !message.empty())
    return Refuse(message, args, out, err);
  // The three calls for help and version derive from ParseError, so they have to be caught before
  // it, or asking for help would be reported as bad input.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Help prints on `out` and exits with 0, since CLI11 counts it as a success.
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    // A value's check, which names the flag ("--layer: ..."); the rest is
    // refused above, before parsing.
    return Refuse(e.what(), args, out, err);
  } catch (const std::exception& e) {
    // Whatever else is thrown while parsing, a subcommand's callback included, since it runs
    // inside parse, ends as bad input with status 2.
    return Refuse(e.what(), args, out, err);
  }
  return console.exit_code;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input) {
  // The pointers borrow from `args`, which stays alive and unchanged through the call.
  std::vector<const char*> argv{"simhost"};
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  std::istringstream in(input);
  std::ostringstream out, err;
  ProgramRun run;
  // No process choices are passed, so nothing is told to keep memory and `out` is not taken for a
  // terminal.
  run.exit_code = RunProgram(static_cast<int>(argv.size()), argv.data(), in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace simhost::cli
