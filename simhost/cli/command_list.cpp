// list, diff and --version: what one host receives, what changes between two, and the versions.
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/cli/command.h"
#include "simhost/render/listing.h"

namespace zrkhost {

simhost::Listing Capture(const simhost::Host& host, const std::string& plugin,
                         const std::string& versionText) {
    simhost::Listing listing = simhost::CaptureListing(host, FileName(plugin));
    listing.hostVersionText = versionText;
    listing.marker = FindMarker(plugin);
    return listing;
}

// A listing of one host, the scenario ended (its faults in) and its image unloaded.
simhost::Listing ListingOf(const Options& options, const std::string& plugin,
                           const simhost::Settings& settings, const std::string& versionText) {
    simhost::Scenario scenario = Load(options, plugin, settings);
    simhost::Listing listing = Capture(scenario.host(), plugin, versionText);
    listing.faults = Finish(plugin, scenario.host());
    listing.partChecks = PartChecks(plugin, scenario.host());
    return listing;
}

int ListCommand(const Options& given) {
    Options options = given;
    // "zrkhost list NSApplication.xojo_plugin": the package stands for --plugin.
    if (!options.plugin && options.positional.size() == 1 &&
        (options.positional.front().ends_with(".xojo_plugin") ||
         options.positional.front().ends_with(".xojo_plugin/"))) {
        options.plugin = options.positional.front();
        options.positional.clear();
    }
    if (options.version) return Version(options);
    return OnPlugin(options, List);
}

int List(const Options& options, const std::string& plugin) {
    if (!options.positional.empty())
        Refuse(options, "unexpected argument \"" + options.positional.front() + "\"");
    simhost::Listing listing = ListingOf(options, plugin, options.settings, options.hostVersionText);
    simhost::RenderOptions render;
    render.colour = UseColour(options);
    Print(options.json ? simhost::RenderListingJson(listing) : simhost::RenderListing(listing, render));
    return Passed(listing.faults, listing.partChecks) ? 0 : kExitFound;
}

int Diff(const Options& options, const std::string& plugin) {
    if (options.positional.size() != 2) {
        Refuse(options, "takes two host versions, as in: zrkhost diff 2019.01 2023.03");
    }
    simhost::Settings before = options.settings;
    simhost::Settings after = options.settings;
    HostVersion first = ParseHostVersion(options.command->name, options.positional[0]);
    HostVersion second = ParseHostVersion(options.command->name, options.positional[1]);
    before.hostVersion = first.value;
    after.hostVersion = second.value;
    // One scenario after the other: each loads a fresh image, and the first is unloaded (and
    // checked to be gone) before the second loads.
    simhost::Listing a = ListingOf(options, plugin, before, first.text);
    simhost::Listing b = ListingOf(options, plugin, after, second.text);
    if (options.json) {
        Print(simhost::RenderDiffJson(a, b));
        return simhost::DiffEntries(a, b).empty() ? 0 : kExitFound;
    }
    simhost::RenderOptions render;
    render.colour = UseColour(options);
    std::string text = simhost::RenderDiff(a, b, render);
    if (text.empty()) {
        Print("no difference between " + simhost::DescribeHost(a) + " and " + simhost::DescribeHost(b) +
              "\n");
        return 0;
    }
    Print(text);
    return kExitFound;
}

// The marker the plug-in carries (a package's: its image for this platform) and zrkhost's own
// version.
int Version(const Options& options) {
    if (!options.positional.empty())
        Refuse(options, "unexpected argument \"" + options.positional.front() + "\"");
    std::string out = "zrkhost " ZRKHOST_VERSION "\n";
    std::string plugin;
    UnpackedImage unpacked;
    try {
        plugin = FindPlugin(options, &unpacked);
    } catch (const BadInput&) {
        if (options.plugin) throw;
        Print(out + "plug-in: none found beside zrkhost\n");
        return 0;
    }
    // A file that is not there has no marker to show: that is bad input, as for list.
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(plugin, error);
    if (!std::filesystem::exists(status)) Refuse(options, *options.plugin + ": no such file");
    if (!std::filesystem::is_regular_file(status)) Refuse(options, *options.plugin + ": not a regular file");
    std::string marker = FindMarker(plugin);
    std::string shown = options.plugin ? FileName(*options.plugin) : FileName(plugin);
    out += "plug-in " + shown + ": " +
           (marker.empty() ? std::string("no version marker") : "$$ Plugin version: " + marker + " $$") +
           "\n";
    Print(out);
    return 0;
}

}  // namespace zrkhost
