// Fuzz target: the package reader and checks on arbitrary bytes, as zrkhost meets a package a user
// gives it. The bytes are read as a zip archive and, apart, as one image. A zip that reads must
// hold only names safe to unpack, no name twice and no folder with data; written back it must read
// as the same entries; and check-package must give every line an entry and never both a fault and
// an ok for one entry.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)simhost::ReadImageFacts(bytes, &error);

    std::optional<std::vector<simhost::ZipEntry>> entries = simhost::ReadZip(bytes, &error);
    if (!entries) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::set<std::string> names;
    for (const simhost::ZipEntry& entry : *entries) {
        if (!simhost::UnsafeEntryName(entry.name).empty() || !names.insert(entry.name).second) std::abort();
        if (simhost::IsFolderEntry(entry) && !entry.data.empty()) std::abort();
    }
    std::optional<std::vector<simhost::ZipEntry>> again =
        simhost::ReadZip(simhost::WriteZip(*entries), &error);
    if (!again || again->size() != entries->size()) std::abort();
    for (size_t i = 0; i < entries->size(); ++i) {
        if ((*again)[i].name != (*entries)[i].name || (*again)[i].data != (*entries)[i].data) std::abort();
    }
    std::map<std::string, std::set<simhost::CheckResult>> results;
    for (const simhost::PackageCheck& check : simhost::CheckPackage(*entries)) {
        if (check.entry.empty() || check.line.empty()) std::abort();
        results[check.entry].insert(check.result);
    }
    for (const auto& [entry, kinds] : results) {
        if (kinds.count(simhost::CheckResult::kOk) && kinds.size() > 1) std::abort();
    }
    return 0;
}
