// msisim: runs the library's custom actions the way an installer does and reports what they did.
//
//   msisim run SCENARIO.json [--package PRODUCT.msi] [--feature NAME=STATE]... [--root DIR] [--json]
//              [--library PATH] [--clock UTC] [--guid-seed N]
//   msisim run SCENARIO.json --engine wine --json [--library custom.dll]
//   msisim preview DESCRIPTION.xml [--property NAME=VALUE]... [--env NAME=VALUE]... [--feature NAME=STATE]...
//                  [--json] [--library PATH] [--clock UTC] [--guid-seed N]
//   msisim check DESCRIPTION.xml [--property NAME=VALUE]... [--env NAME=VALUE]... [--feature NAME=STATE]...
//                [--strict] [--json]
//   msisim check --package PRODUCT.msi [DESCRIPTION.xml] [--property NAME=VALUE]... [--env NAME=VALUE]...
//                [--feature NAME=STATE]... [--strict] [--json]
//   msisim explain LOG... [--json]
//   msisim explain --fleet FOLDER [--json]
//
// Exit codes: see kExitCodes.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "action_library.h"
#include "clock_text.h"
#include "description_check.h"
#include "explain_command.h"
#include "machine_root.h"
#include "package_check.h"
#include "preview.h"
#include "report.h"
#include "runtime/library_version.h"
#include "scenario.h"
#include "simulation.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRan = 0;
constexpr int kFailed = 1;
constexpr int kRefused = 2;

constexpr char kExitCodes[] = R"(Exit codes:
  0  run, preview: the actions ran; check: no error (nor warning, with --strict); explain: a log was read
  1  run, preview: the simulation failed (the library, the machine), or the previewed description
     does not load; check: an error was found (or a warning, with --strict); explain: no log was read
  2  a bad scenario or command line: nothing was run, checked or read)";

// The report goes straight to the descriptor: an action may have left the C streams in a wide or
// failed state.
void WriteOut(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t wrote = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

const CLI::Validator kWholeNumber(
    [](std::string& text) {
      bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "must be a whole number of at least 0, not " + text;
    },
    "N");

struct Options {
  fs::path input;
  fs::path root;
  fs::path library;
  bool json = false;
  bool quiet = false;
  bool strict = false;
  std::vector<std::string> properties;
  std::vector<std::string> environment;
  std::vector<std::string> features;
  fs::path package;
  std::string clock;
  std::optional<std::uint64_t> guidSeed;
  std::string engine = "host";
  std::vector<fs::path> logs;
  fs::path fleet;
};

// The command line's clock and seed replace the scenario's, for repeatable previews and runs.
void ApplyOverrides(msisim::Scenario& scenario, const Options& options) {
  if (!options.clock.empty()) {
    scenario.clock = msisim::ParseUtcTime(options.clock);
    if (!scenario.clock) {
      throw msisim::ScenarioError("--clock " + options.clock + ": not a UTC time like 2026-03-02T09:30:00Z");
    }
  }
  if (options.guidSeed) scenario.guidSeed = options.guidSeed;
}

// `amend` adds to the result what only one command reports.
int Run(msisim::Scenario scenario, const Options& options, const std::string& source,
        void (*amend)(msisim::RunResult&) = nullptr) {
  ApplyOverrides(scenario, options);
  msisim::MachineRoot root(options.root);
  fs::path library = options.library.empty() ? msisim::DefaultLibraryPath() : options.library;
  msisim::RunResult result = msisim::Simulate(scenario, root.Path(), library);
  if (amend != nullptr) amend(result);
  if (options.json) {
    WriteOut(msisim::JsonReport(result));
  } else {
    WriteOut(msisim::TextReport(result, {source, scenario.comment, root.Kept() ? root.Path().string() : ""},
                                !options.quiet));
  }
  return kRan;
}

// The Windows build in Wine's installer: tests/e2e/wine_engine.py turns the scenario into packages
// and prefix state and prints the same JSON report. The scenario is checked here first, so that a
// bad one is refused the same way by both engines.
// A description that does not load shows nothing in a preview but the loader's complaint, so the
// preview stops there, naming the user's file rather than the prepare action's working copy.
int Preview(const Options& options) {
  auto errors = msisim::CheckDescription(options.input, options.properties, options.environment, options.features,
                                         msisim::CheckScope::Load);
  if (!errors.empty()) {
    std::cerr << msisim::DiagnosticsText(errors);
    return kFailed;
  }
  return Run(msisim::PreviewScenario(options.input, options.properties, options.environment, options.features), options,
             "preview of " + options.input.string(), msisim::NoteEightBitFiles);
}

int Check(const Options& options) {
  std::vector<msisim::Diagnostic> diagnostics;
  if (!options.package.empty()) {
    std::optional<fs::path> description;
    if (!options.input.empty()) description = options.input;
    diagnostics =
        msisim::CheckPackage(options.package, description, options.properties, options.environment, options.features);
  } else if (options.input.empty()) {
    throw msisim::ScenarioError("check: name a description, or a package with --package");
  } else {
    diagnostics = msisim::CheckDescription(options.input, options.properties, options.environment, options.features,
                                           msisim::CheckScope::Everything);
  }
  if (options.json) {
    WriteOut(msisim::DiagnosticsJson(diagnostics));
  } else {
    WriteOut(msisim::DiagnosticsText(diagnostics));
  }
  using Severity = msisim::Diagnostic::Severity;
  bool failed = std::any_of(diagnostics.begin(), diagnostics.end(), [&options](const msisim::Diagnostic& d) {
    return d.severity == Severity::Error || (d.severity == Severity::Warning && options.strict);
  });
  return failed ? kFailed : kRan;
}

// With --package the package's sequence decides the actions instead of the scenario's list. Each
// --feature asks for a feature's state; a feature neither the scenario nor (with --package) the
// package has is installed only in maintenance.
msisim::Scenario ScenarioToRun(const Options& options) {
  msisim::Scenario scenario = msisim::LoadScenario(options.input);
  auto installed = scenario.properties.find(L"Installed");
  bool maintenance = installed != scenario.properties.end() && !installed->second.empty();
  if (!options.package.empty()) {
    if (!std::ifstream(options.package))
      throw msisim::ScenarioError("--package " + options.package.string() + ": cannot be read");
    scenario.package = options.package;
    scenario.actions.clear();
  }
  msisim::ApplyFeatureAssignments(scenario.features, options.features,
                                  maintenance ? INSTALLSTATE_LOCAL : INSTALLSTATE_ABSENT);
  return scenario;
}

int RunInWine(const Options& options) {
  msisim::Scenario scenario = msisim::LoadScenario(options.input);
  if (!options.package.empty()) throw msisim::ScenarioError("--engine wine takes no --package");
  if (!options.features.empty() || !scenario.features.empty() || !scenario.components.empty()) {
    throw msisim::ScenarioError("--engine wine takes no features or components: the package it makes has none");
  }
  if (!options.json) throw msisim::ScenarioError("--engine wine reports in JSON only; add --json");
  if (!options.root.empty() || !options.clock.empty() || options.guidSeed) {
    throw msisim::ScenarioError(
        "--engine wine takes no --root, --clock or --guid-seed: the real installer decides them");
  }
  std::vector<std::string> arguments{"python3", MSISIM_WINE_ENGINE, options.input.string()};
  if (!options.library.empty()) arguments.insert(arguments.end(), {"--dll", options.library.string()});
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  throw std::runtime_error("cannot start python3 for the Wine engine");
}

}  // namespace

// Only setting up the command line can throw past the handlers below (a clash of option names, no
// memory left): a fault in this program, which std::terminate reports well enough.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  CLI::App app{"Runs the library's custom actions the way an installer does, on a simulated machine."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("msisim of the custom-action library ") + runtime::kLibraryVersion,
                       "Print the library's version and exit");
  app.footer(kExitCodes);
  Options options;

  CLI::App* run = app.add_subcommand("run", "Run a scenario and report what the actions did.");
  run->add_option("scenario", options.input, "Scenario file (JSON)")->required();
  run->add_option("--package", options.package,
                  "Run the custom actions of this package's InstallExecuteSequence instead of the scenario's");
  run->add_option("--root", options.root, "Build the machine in this folder (empty or new) and keep it");
  run->add_option("--engine", options.engine, "host (the stand-in, default) or wine (custom.dll in Wine's installer)")
      ->check(CLI::IsMember({"host", "wine"}));

  CLI::App* preview = app.add_subcommand("preview", "Show what a first installation writes from an INI description.");
  preview->add_option("description", options.input, "IniFile description (XML)")->required();

  CLI::App* check =
      app.add_subcommand("check", "Check an INI description for what would go wrong in a first installation.");
  check->add_option("description", options.input,
                    "IniFile description (XML); with --package, instead of the one the package carries");
  check->add_option("--package", options.package,
                    "Check a Windows Installer package: its custom actions of this library and its description");
  check->add_flag("--strict", options.strict, "Exit 1 on a warning too");
  check->add_flag("--json", options.json, "Print the diagnostics as a JSON array");

  CLI::App* explain = app.add_subcommand(
      "explain", "Say what happened on a machine, and why, from its logs: PelmoCustom.log, verbose installer logs.");
  explain->add_option("logs", options.logs, "Logs, and folders of them, of one machine");
  explain->add_option("--fleet", options.fleet, "A folder with one folder of logs per machine: sum them up");
  explain->add_flag("--json", options.json, "Print the report as one JSON object");

  for (CLI::App* command : {preview, check}) {
    command->add_option("--property", options.properties, "An installation property, NAME=VALUE (repeatable)");
    command->add_option("--env", options.environment,
                        "An environment variable of the installer's process, NAME=VALUE (repeatable)");
  }
  for (CLI::App* command : {run, preview, check}) {
    command->add_option("--feature", options.features,
                        "A feature's requested state, NAME=STATE: local, absent, source, advertised, unknown, default "
                        "or the number (repeatable)");
  }
  for (CLI::App* command : {run, preview}) {
    command->add_flag("--json", options.json, "Print the report as one JSON object");
    command->add_flag("--quiet", options.quiet, "Leave the log out of the readable report");
    command->add_option("--library", options.library,
                        "The custom-action library (default: lib/custom.so of this build)");
    command->add_option("--clock", options.clock, "What GetSystemTime answers, a UTC time like 2026-03-02T09:30:00Z");
    command->add_option("--guid-seed", options.guidSeed, "Makes new GUIDs repeatable")->check(kWholeNumber);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? kRan : kRefused;
  }

  if (explain->parsed()) {
    if (options.logs.empty() == options.fleet.empty()) {
      std::cerr << "msisim: explain: name the logs of a machine, or a folder of machines with --fleet\n";
      return kRefused;
    }
    try {
      msisim::ExplainOptions explainOptions{options.logs, options.fleet, options.json};
      return msisim::Explain(explainOptions, std::cout, std::cerr);
    } catch (const std::exception& error) {
      std::cerr << "msisim: " << error.what() << "\n";
      return kFailed;
    }
  }
  try {
    if (run->parsed() && options.engine == "wine") return RunInWine(options);
    if (run->parsed()) return Run(ScenarioToRun(options), options, options.input.string());
    if (check->parsed()) return Check(options);
    return Preview(options);
  } catch (const msisim::ScenarioError& error) {
    std::cerr << "msisim: " << error.what() << "\n";
    return kRefused;
  } catch (const std::exception& error) {
    std::cerr << "msisim: " << error.what() << "\n";
    return kFailed;
  }
}
