// check-package and package: plug-in packages as the IDE reads them, checked and made
// (simhost/cli/package_command.h holds the logic; this file is its command line).
#include <string>

#include "simhost/cli/command.h"
#include "simhost/cli/package_command.h"

namespace zrkhost {
namespace {

int Finish(const Options& options, const simhost::PackageRun& run) {
    if (run.bad) Refuse(options, *run.bad);
    if (run.failed) throw Failure{"zrkhost " + options.command + ": " + *run.failed};
    Print(run.out);
    return run.exitCode == 0 ? 0 : kExitFound;
}

}  // namespace

int CheckPackage(const Options& options) {
    if (options.positional.size() != 1) Refuse(options, "takes one package file or folder");
    return Finish(options, simhost::CheckPackageCommand(options.positional.front()));
}

int Package(const Options& options) {
    simhost::PackageRequest request;
    if (!options.into.empty()) request.into = options.into;
    request.helpPage = options.helpPage;
    request.part = options.part;
    request.images = options.positional;
    if (!request.into && !request.images.empty()) {
        request.file = request.images.front();
        request.images.erase(request.images.begin());
    }
    return Finish(options, simhost::PackageCommand(request));
}

}  // namespace zrkhost
