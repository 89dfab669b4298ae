/*
 * Recognises the image of one particular plug-in and collects the breaches of that plug-in's own
 * conventions as texts. CheckPartConventions first asks IsThisPart and gives an empty list for any
 * other image; otherwise it walks the host's registrations, judging the copy each one holds, and
 * then counts markers in the image bytes. Stale pointers come from StalePointers, which repeats
 * the walk of the record checks with faults switched off. No state is kept between calls.
 */
#include "simhost/model/part_checks.h"

#include "simhost/model/record_checks.h"
#include "simhost/model/record_copy.h"

namespace zrkhost::model {
namespace {

constexpr std::string_view kMarkerOpen = "$$ Plugin version: ";
constexpr std::string_view kMarkerClose = " $$";

// The opening is 19 bytes and the close 3, so with a window of 67 bytes from the opening a marker
// may hold at most 45 bytes of text. An opening with no close in that window is not counted.
size_t CountMarkers(std::string_view image) {
    size_t count = 0;
    for (size_t at = image.find(kMarkerOpen); at != std::string_view::npos;
         at = image.find(kMarkerOpen, at + kMarkerOpen.size())) {
        // Only as far as a marker may reach: searching to the end from each start is quadratic.
        size_t end =
            image.substr(0, at + 64 + kMarkerClose.size()).find(kMarkerClose, at + kMarkerOpen.size());
        if (end != std::string_view::npos) ++count;
    }
    return count;
}

}  // namespace

int32_t SdkVersionForHost(double hostVersion) {
    if (hostVersion >= 2013.04) return 13;
    if (hostVersion >= 2013.03) return 12;
    if (hostVersion >= 2013.0) return 11;
    if (hostVersion >= 2012.0) return 10;
    return 9;
}

bool IsThisPart(const Host& host, std::string_view image) {
    if (image.find(kMarkerOpen) != std::string_view::npos) return true;
    for (const Registration& registration : host.registrations()) {
        if (registration.kind == RegistrationKind::kClass && registration.name == "NSApplicationZRK")
            return true;
    }
    return false;
}

std::vector<std::string> CheckPartConventions(const Host& host, std::string_view image) {
    std::vector<std::string> faults;
    if (!IsThisPart(host, image)) return faults;
    // Reported or not, the part stamps the version it derives; only without a report is that
    // left to this check (with one, the host holds the records to it).
    std::optional<int32_t> derived;
    // A host with no version set counts as 0.0, so its records are expected to carry 9.
    if (!host.reportedSdkVersion()) derived = SdkVersionForHost(host.settings().hostVersion.value_or(0.0));
    for (const Registration& registration : host.registrations()) {
        if (registration.copy == nullptr) continue;
        const RecordCopy& read = *registration.copy;
        const std::string record =
            std::string(registration.kind == RegistrationKind::kModule      ? "PluginRegisterModule"
                        : registration.kind == RegistrationKind::kExtension ? "PluginRegisterClassExtension"
                                                                            : "PluginRegisterClass") +
            " " + registration.name;
        const std::string where = record + ": ";
        if (derived && read.version != static_cast<uint32_t>(*derived)) {
            faults.push_back(where + "version " + std::to_string(read.version) + ", expected " +
                             std::to_string(*derived) + " for this host");
        }
        // A data size of 24 leaves 8 and is reported; 0 and 32 pass.
        if (registration.kind == RegistrationKind::kClass && read.dataSize % 16 != 0)
            faults.push_back(where + "dataSize " + std::to_string(read.dataSize) +
                             " is not a multiple of 16");
        // The part's registration writes null beside every count of 0.
        for (std::string& stale : StalePointers(registration.kind, read, record))
            faults.push_back(std::move(stale));
    }
    // An image recognised by its class alone gets here with no marker.
    size_t markers = CountMarkers(image);
    if (markers == 0) faults.push_back("the image carries no \"$$ Plugin version: ... $$\" marker");
    if (markers > 1) faults.push_back("the image carries " + std::to_string(markers) + " version markers");
    return faults;
}

}  // namespace zrkhost::model
