// Fuzz target: the package reader and checks on arbitrary bytes, as zrkhost meets a package a user
// gives it. The bytes are read as a zip archive and, apart, as one image. The image reader's work
// must stay in proportion to the image and what it keeps within its bounds. A zip that reads (with
// limits small enough for fuzzed inputs to reach: 1 MiB an entry, 4 MiB in all) must hold only
// names safe to unpack, no name twice, not even but for case, and no folder with data, and inflate
// no more than its limits; written back it must read as the same entries, byte for byte; and
// check-package must give every line an entry, never both a fault and an ok for one entry, and
// print every name so that it cannot make a line of its own.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/image/image_facts.h"
#include "simhost/image/package.h"
#include "simhost/image/zip_archive.h"
#include "simhost/text/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (zrkhost::text::Result<zrkhost::image::ImageFacts> facts = zrkhost::image::ReadImageFacts(bytes)) {
        if (facts->steps > (zrkhost::image::kLongestName + 4) * size / 4 + 64) std::abort();
        for (const zrkhost::image::ImageSlice& slice : facts->slices) {
            if (slice.exports.size() > zrkhost::image::kKeptExports ||
                slice.exportCount < slice.exports.size())
                std::abort();
            for (const std::string& name : slice.exports) {
                if (name.size() > zrkhost::image::kLongestName + 3) std::abort();
            }
        }
    }

    const zrkhost::image::ZipLimits limits{1u << 20, 4u << 20};
    std::string error;
    std::string comment;
    zrkhost::text::Result<std::vector<zrkhost::image::ZipEntry>> entries =
        zrkhost::image::ReadZip(bytes, limits, {}, &comment);
    if (!entries) {
        if (entries.error().sentence.empty() || entries.error().exitCode != zrkhost::text::kExitBadInput)
            std::abort();
        return 0;
    }
    std::set<std::string> names;
    uint64_t total = 0;
    for (const zrkhost::image::ZipEntry& entry : *entries) {
        std::string folded = entry.name;
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!zrkhost::image::UnsafeEntryName(entry.name).empty() || !names.insert(folded).second)
            std::abort();
        if (zrkhost::image::IsFolderEntry(entry) && !entry.data.empty()) std::abort();
        if (entry.data.size() > limits.entry) std::abort();
        total += entry.data.size();
    }
    if (total > limits.total) std::abort();
    std::string againComment;
    zrkhost::text::Result<std::vector<zrkhost::image::ZipEntry>> again =
        zrkhost::image::ReadZip(zrkhost::image::WriteZip(*entries, comment), limits, {}, &againComment);
    if (!again || again->size() != entries->size() || againComment != comment) std::abort();
    for (size_t i = 0; i < entries->size(); ++i) {
        const zrkhost::image::ZipEntry &a = (*again)[i], &b = (*entries)[i];
        if (a.name != b.name || a.data != b.data || a.local != b.local) std::abort();
        if (a.central.substr(0, 42) != b.central.substr(0, 42) ||
            a.central.substr(46) != b.central.substr(46))
            std::abort();
    }
    std::map<std::string, std::set<zrkhost::image::CheckResult>> results;
    for (const zrkhost::image::PackageCheck& check : zrkhost::image::CheckPackageEntries(*entries)) {
        if (check.entry.empty() || check.line.empty()) std::abort();
        for (char c : zrkhost::text::Printable(check.entry) + zrkhost::text::Printable(check.line)) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        }
        results[check.entry].insert(check.result);
    }
    for (const auto& [entry, kinds] : results) {
        if (kinds.count(zrkhost::image::CheckResult::kOk) && kinds.size() > 1) std::abort();
    }
    return 0;
}
