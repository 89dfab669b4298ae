// list, diff and --version: what one host receives, what changes between two, and the versions.
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/cli/command.h"
#include "simhost/render/listing.h"

namespace zrkhost::cli {

render::Listing Capture(const model::Host& host, const PluginFile& plugin, const std::string& versionText) {
    render::Listing listing = render::CaptureListing(host, FileName(plugin.path));
    listing.hostVersionText = versionText;
    listing.marker = FindMarker(plugin.image);
    return listing;
}

// A listing of one host, the scenario ended (its faults in) and its image unloaded.
Result<render::Listing> ListingOf(const Options& options, const PluginFile& plugin,
                                  const model::Settings& settings, const std::string& versionText) {
    Result<load::Scenario> scenario = RunScenario(options, plugin, settings);
    if (!scenario) return scenario.error();
    render::Listing listing = Capture(scenario->host(), plugin, versionText);
    Result<std::vector<std::string>> faults = FaultsAtEnd(plugin.path, scenario->host());
    if (!faults) return faults.error();
    listing.faults = std::move(*faults);
    listing.partChecks = PartChecks(plugin.image, scenario->host());
    return listing;
}

Result<int> ListCommand(const Options& given) {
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

Result<int> List(const Options& options, const PluginFile& plugin) {
    if (!options.positional.empty())
        return Refused("unexpected argument \"" + options.positional.front() + "\"");
    Result<render::Listing> listing = ListingOf(options, plugin, options.settings, options.hostVersionText);
    if (!listing) return listing.error();
    render::RenderOptions renderOptions;
    renderOptions.colour = UseColour(options);
    return PrintAndEnd(
        options.json ? render::RenderListingJson(*listing) : render::RenderListing(*listing, renderOptions),
        Passed(listing->faults, listing->partChecks) ? 0 : kExitFound);
}

Result<int> Diff(const Options& options, const PluginFile& plugin) {
    if (options.positional.size() != 2)
        return Refused("takes two host versions, as in: zrkhost diff 2019.01 2023.03");
    Result<HostVersion> first = ParseHostVersion(options.positional[0]);
    if (!first) return first.error();
    Result<HostVersion> second = ParseHostVersion(options.positional[1]);
    if (!second) return second.error();
    model::Settings before = options.settings;
    model::Settings after = options.settings;
    before.hostVersion = first->value;
    after.hostVersion = second->value;
    // One scenario after the other: each loads a fresh image, and the first is unloaded (and
    // checked to be gone) before the second loads.
    Result<render::Listing> a = ListingOf(options, plugin, before, first->text);
    if (!a) return a.error();
    Result<render::Listing> b = ListingOf(options, plugin, after, second->text);
    if (!b) return b.error();
    if (options.json)
        return PrintAndEnd(render::RenderDiffJson(*a, *b),
                           render::DiffEntries(*a, *b).empty() ? 0 : kExitFound);
    render::RenderOptions renderOptions;
    renderOptions.colour = UseColour(options);
    std::string text = render::RenderDiff(*a, *b, renderOptions);
    if (text.empty()) {
        return PrintAndEnd(
            "no difference between " + render::DescribeHost(*a) + " and " + render::DescribeHost(*b) + "\n",
            0);
    }
    return PrintAndEnd(text, kExitFound);
}

// The marker the plug-in carries (a package's: its image for this platform) and zrkhost's own
// version.
Result<int> Version(const Options& options) {
    if (!options.positional.empty())
        return Refused("unexpected argument \"" + options.positional.front() + "\"");
    std::string out = "zrkhost " ZRKHOST_VERSION "\n";
    UnpackedImage unpacked;
    Result<PluginFile> plugin = FindPlugin(options, &unpacked);
    if (!plugin) {
        if (options.plugin) return plugin.error();
        return PrintAndEnd(out + "plug-in: none found beside zrkhost\n", 0);
    }
    // A file that is not there has no marker to show: that is bad input, as for list.
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(plugin->path, error);
    if (!std::filesystem::exists(status)) return Refused(*options.plugin + ": no such file");
    if (!std::filesystem::is_regular_file(status)) return Refused(*options.plugin + ": not a regular file");
    std::string marker = FindMarker(plugin->image);
    std::string shown = options.plugin ? FileName(*options.plugin) : FileName(plugin->path);
    out += "plug-in " + shown + ": " +
           (marker.empty() ? std::string("no version marker") : "$$ Plugin version: " + marker + " $$") +
           "\n";
    return PrintAndEnd(out, 0);
}

}  // namespace zrkhost::cli
