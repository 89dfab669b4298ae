// check-package and package: plug-in packages as the IDE reads them, checked and made
// (simhost/image/package_command.h holds the logic; this file is its command line).
#include <string>

#include "simhost/cli/command.h"
#include "simhost/image/package_command.h"

namespace zrkhost {
namespace {

// A package command's run as a Result: its reasons for refusing or failing, or its output.
Result<int> Ended(const simhost::PackageRun& run) {
    if (run.bad) return Refused(*run.bad);
    if (run.failed) return Failed(*run.failed);
    return PrintAndEnd(run.out, run.exitCode == 0 ? 0 : kExitFound);
}

}  // namespace

Result<int> CheckPackage(const Options& options) {
    if (options.positional.size() != 1) return Refused("takes one package file or folder");
    return Ended(simhost::CheckPackageAt(options.positional.front()));
}

Result<int> Package(const Options& options) {
    simhost::PackageRequest request;
    if (!options.into.empty()) request.into = options.into;
    request.helpPage = options.helpPage;
    request.part = options.part;
    request.images = options.positional;
    if (!request.into && !request.images.empty()) {
        request.file = request.images.front();
        request.images.erase(request.images.begin());
    }
    return Ended(simhost::PackageCommand(request));
}

}  // namespace zrkhost
