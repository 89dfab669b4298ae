// zrkhost: the reference host on the command line. It loads the plug-in as a host of a chosen
// version would and shows what that host received (list), what changes between two hosts (diff),
// and what user code gets back from the plug-in's members (call), and writes the plug-in's
// reference (doc). It also makes and checks the plug-in package (package, check-package), and loads
// its own platform's image from one. The exit codes are in simhost/cli/command.h.
#include <cstdio>
#include <exception>
#include <string>

#include "simhost/cli/command.h"

namespace zrkhost {
namespace {

int Run(int argc, char** argv) {
    Options options = ParseCommandLine(argc, argv);
    if (options.help) {
        Print(HelpText(options.helpTopic));
        return 0;
    }
    return options.command->run(options);
}

}  // namespace
}  // namespace zrkhost

int main(int argc, char** argv) {
    try {
        return zrkhost::Run(argc, argv);
    } catch (const zrkhost::BadInput& bad) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", bad.message.c_str());
        return zrkhost::kExitBadInput;
    } catch (const zrkhost::Failure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.message.c_str());
        return zrkhost::kExitFailed;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "zrkhost %s: %s\n", zrkhost::CommandName().c_str(), error.what());
        return zrkhost::kExitFailed;
    }
}
