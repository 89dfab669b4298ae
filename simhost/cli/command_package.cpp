// check-package and package: plug-in packages as the IDE reads them, checked and made
// (simhost/image/package_command.h holds the logic; this file is its command line).
#include <string>

#include "simhost/cli/command.h"
#include "simhost/image/package_command.h"

namespace zrkhost::cli {

Result<int> CheckPackage(const Options& options) {
    if (options.positional.size() != 1) return Refused("takes one package file or folder");
    Result<image::PackageRun> run = image::CheckPackageAt(options.positional.front());
    if (!run) return run.error();
    return PrintAndEnd(run->out, run->exitCode);
}

Result<int> Package(const Options& options) {
    image::PackageRequest request;
    if (!options.into.empty()) request.into = options.into;
    request.helpPage = options.helpPage;
    request.part = options.part;
    request.images = options.positional;
    if (!request.into && !request.images.empty()) {
        request.file = request.images.front();
        request.images.erase(request.images.begin());
    }
    Result<image::PackageRun> run = image::PackageCommand(request);
    if (!run) return run.error();
    return PrintAndEnd(run->out, run->exitCode);
}

}  // namespace zrkhost::cli
