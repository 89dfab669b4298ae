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
    if (options.command == "help" && !options.help) {
        if (options.positional.size() > 1) Refuse(options, "takes one command name");
        std::string topic = options.positional.empty() ? "" : options.positional.front();
        if (!topic.empty() && topic != "list" && topic != "diff" && topic != "call" && topic != "doc" &&
            topic != "check-package" && topic != "package") {
            Refuse(options,
                   "unknown command \"" + topic + "\" (list, diff, call, doc, check-package or package)");
        }
        Print(HelpText(topic));
        return 0;
    }
    if (options.help) {
        // "zrkhost --help" and "zrkhost help --help": the general help.
        bool general = options.command == "help" ||
                       (options.command == "list" && argc > 1 && std::string(argv[1]) != "list");
        Print(HelpText(general ? "" : options.command));
        return 0;
    }
    if (options.command == "check-package") return CheckPackage(options);
    if (options.command == "package") return Package(options);
    // "zrkhost list NSApplication.xojo_plugin": the package stands for --plugin.
    if (options.command == "list" && !options.plugin && options.positional.size() == 1 &&
        (options.positional.front().ends_with(".xojo_plugin") ||
         options.positional.front().ends_with(".xojo_plugin/"))) {
        options.plugin = options.positional.front();
        options.positional.clear();
    }
    if (options.version) return Version(options, argv[0]);
    UnpackedImage unpacked;
    std::string plugin = FindPlugin(options, argv[0], &unpacked);
    return Isolated(plugin, [&] {
        if (options.command == "diff") return Diff(options, plugin);
        if (options.command == "call") return Call(options, plugin);
        if (options.command == "doc") return Doc(options, plugin);
        return List(options, plugin);
    });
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
