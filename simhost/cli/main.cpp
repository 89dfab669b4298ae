// zrkhost: the reference host on the command line. It loads the plug-in as a host of a chosen
// version would and shows what that host received (list), what changes between two hosts (diff),
// and what user code gets back from the plug-in's members (call), and writes the plug-in's
// reference (doc). It also makes and checks the plug-in package (package, check-package), and loads
// its own platform's image from one. The exit codes are in simhost/cli/command.h.
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "simhost/cli/command.h"
#include "simhost/text/text_format.h"

namespace zrkhost::cli {

int Report(const std::function<Result<int>()>& run) {
    Result<int> result = 0;
    try {
        result = run();
    } catch (const std::exception& error) {
        result = Failed(error.what());
    }
    if (result) return *result;
    std::fflush(stdout);
    const std::string& command = CommandName();
    // A sentence may carry a plug-in's names or a path as they came: printed so, none can end the
    // line or move the cursor.
    std::fprintf(stderr, "zrkhost%s%s: %s\n", command.empty() ? "" : " ", command.c_str(),
                 text::Printable(result.error().sentence).c_str());
    return result.error().exitCode;
}

}  // namespace zrkhost::cli

int main(int argc, char** argv) {
    return zrkhost::cli::Report([&]() -> zrkhost::cli::Result<int> {
        zrkhost::cli::Result<zrkhost::cli::Options> options = zrkhost::cli::ParseCommandLine(argc, argv);
        if (!options) return options.error();
        if (options->help) return zrkhost::cli::PrintAndEnd(zrkhost::cli::HelpText(options->helpTopic), 0);
        return options->command->run(*options);
    });
}
