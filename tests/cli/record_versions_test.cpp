// Records read as far as their version defines: each record is placed at the very end of a
// readable page with an inaccessible page after it, so a host that reads one byte past what the
// version defines faults. The host's checks and snapshots, the listing, its JSON and the diff all
// read such records here.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/entry_points.h"
#include "registration/definitions.h"
#include "simhost/cli/listing.h"
#include "simhost/record_versions.h"

namespace simhost {
namespace {

// `size` bytes that end where the readable memory ends.
class GuardedBytes {
  public:
    explicit GuardedBytes(size_t size) : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
        void* base = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<unsigned char*>(base);
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
        bytes_ = base_ + page_ - size;
    }
    ~GuardedBytes() { munmap(base_, 2 * page_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    unsigned char* bytes() const { return bytes_; }

  private:
    size_t page_;
    unsigned char* base_ = nullptr;
    unsigned char* bytes_ = nullptr;
};

TEST(GuardedBytesTest, AReadPastTheEndFaults) {
    GuardedBytes guarded(8);
    std::memset(guarded.bytes(), 1, 8);
    volatile unsigned char* last = guarded.bytes() + 7;
    EXPECT_EQ(*last, 1);
    EXPECT_DEATH({ (void)*(last + 1); }, "");
}

// The members every record points to; what a version lacks is still filled in the full record,
// so a host that read it would list it.
void Ping() {}
zrk::MethodDefinition gMethods[] = {{.function = &Ping, .declaration = "Ping"}};
zrk::DelegateDefinition gDelegates[] = {{.declaration = "Tick(n as Integer)", .flags = 0x20}};
zrk::EnumDefinition gEnums[] = {{.flags = 0x20}};

struct Guarded {
    std::unique_ptr<GuardedBytes> bytes;
    void* record = nullptr;
};

// A record of `version` with only the bytes that version defines readable.
Guarded GuardedRecord(RegistrationKind kind, uint32_t version, const char* name) {
    Guarded out;
    size_t size = RecordSize(kind, version);
    out.bytes = std::make_unique<GuardedBytes>(size);
    if (kind == RegistrationKind::kModule) {
        zrk::ModuleDefinition full{.version = version, .name = name, .methods = gMethods, .methodCount = 1};
        full.delegates = gDelegates;
        full.delegateCount = 1;
        full.flags = 0x200;
        std::memcpy(out.bytes->bytes(), &full, size);
    } else {
        zrk::ClassDefinition full{.version = version, .name = name, .dataSize = 16};
        full.methods = gMethods;
        full.methodCount = 1;
        full.flags = 0x200;
        full.delegates = gDelegates;
        full.delegateCount = 1;
        full.enums = gEnums;
        full.enumCount = 1;
        std::memcpy(out.bytes->bytes(), &full, size);
    }
    out.record = out.bytes->bytes();
    return out;
}

const char* EntryName(RegistrationKind kind) {
    switch (kind) {
        case RegistrationKind::kClass:
            return "PluginRegisterClass";
        case RegistrationKind::kExtension:
            return "PluginRegisterClassExtension";
        case RegistrationKind::kModule:
            return "PluginRegisterModule";
    }
    return "";
}

// Registers the record on a fresh host that expects its version, and lists it.
Listing ListGuarded(RegistrationKind kind, uint32_t version, const char* name,
                    std::vector<std::string>* faults) {
    Guarded guarded = GuardedRecord(kind, version, name);
    Host host;
    host.ExpectSdkVersion(static_cast<int32_t>(version));
    void* entry = Host::Resolve(EntryName(kind));
    if (kind == RegistrationKind::kModule) {
        reinterpret_cast<zrk::PluginRegisterModuleFn>(entry)(
            static_cast<zrk::ModuleDefinition*>(guarded.record));
    } else {
        reinterpret_cast<zrk::PluginRegisterClassFn>(entry)(
            static_cast<zrk::ClassDefinition*>(guarded.record));
    }
    Listing listing = CaptureListing(host, "Guarded.so");
    *faults = host.Finish();
    return listing;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
}

struct VersionCase {
    RegistrationKind kind;
    uint32_t version;
    std::vector<std::string> absentLines;     // every line of the listing that names an absent field
    std::vector<std::string> presentLines;    // lines that show a field the version has
    std::string absentJson;                   // the "absentFields" value
    std::vector<std::string> diffFromNewest;  // the diff against the same record of version 15
};

void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << EntryName(c.kind) << " version " << c.version;
}

const std::string kClassAbsent[] = {"  delegates absent (from record version 11)",
                                    "  enums absent (from record version 11)"};
const std::string kFlagsAbsent = "  flags absent (from record version 14)";
const std::string kModuleDelegatesAbsent = "  delegates absent (from record version 11)";

std::vector<VersionCase> VersionCases() {
    std::vector<VersionCase> cases;
    for (RegistrationKind kind : {RegistrationKind::kClass, RegistrationKind::kExtension}) {
        for (uint32_t version : {9u, 10u}) {
            cases.push_back({kind,
                             version,
                             {kClassAbsent[0], kClassAbsent[1]},
                             {"  flags 0x200 desktop", "  Methods (1)"},
                             R"(["delegates", "enums"])",
                             {"    Delegates: absent -> 1", "    Enums: absent -> 1"}});
        }
        for (uint32_t version : {11u, 12u, 13u, 14u, 15u}) {
            cases.push_back(
                {kind,
                 version,
                 {},
                 {"  flags 0x200 desktop", "  Delegates (1)", "    Tick(n as Integer)", "  Enums (1)"},
                 "[]",
                 {}});
        }
    }
    const RegistrationKind module = RegistrationKind::kModule;
    for (uint32_t version : {9u, 10u}) {
        cases.push_back({module,
                         version,
                         {kModuleDelegatesAbsent, kFlagsAbsent},
                         {"  Methods (1)"},
                         R"(["delegates", "flags"])",
                         {"    flags: absent -> 0x200 desktop", "    Delegates: absent -> 1"}});
    }
    for (uint32_t version : {11u, 12u, 13u}) {
        cases.push_back({module,
                         version,
                         {kFlagsAbsent},
                         {"  Methods (1)", "  Delegates (1)", "    Tick(n as Integer)"},
                         R"(["flags"])",
                         {"    flags: absent -> 0x200 desktop"}});
    }
    for (uint32_t version : {14u, 15u}) {
        cases.push_back({module, version, {}, {"  flags 0x200 desktop", "  Delegates (1)"}, "[]", {}});
    }
    return cases;
}

// One test per row: a row whose record is read too far ends its process, and its name says which.
class RecordVersionsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RecordVersionsTest, FieldsTheVersionLacksAreNeverReadAndShownAbsent) {
    const VersionCase& c = GetParam();
    std::vector<std::string> faults;
    Listing listing = ListGuarded(c.kind, c.version, "GuardedZRK", &faults);
    EXPECT_EQ(faults, std::vector<std::string>{});
    ASSERT_EQ(listing.registrations.size(), 1u);

    std::string text = RenderListing(listing);
    EXPECT_EQ(LinesWith(text, " absent (from record version "), c.absentLines) << text;
    for (const std::string& line : c.presentLines) EXPECT_EQ(LinesWith(text, line).size(), 1u) << line;

    std::string json = RenderListingJson(listing);
    EXPECT_NE(json.find("\"absentFields\": " + c.absentJson + ",\n"), std::string::npos) << json;
    bool flagsAbsent = c.kind == RegistrationKind::kModule && c.version < 14;
    EXPECT_EQ(json.find("\"flags\": null,") != std::string::npos, flagsAbsent) << json;

    std::vector<std::string> unused;
    Listing newest = ListGuarded(c.kind, 15, "GuardedZRK", &unused);
    std::string diff = RenderDiff(listing, newest);
    EXPECT_EQ(LinesWith(diff, "absent -> "), c.diffFromNewest) << diff;
}

INSTANTIATE_TEST_SUITE_P(Records, RecordVersionsTest, ::testing::ValuesIn(VersionCases()),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return std::string(EntryName(info.param.kind)) + "_version_" +
                                    std::to_string(info.param.version);
                         });

}  // namespace
}  // namespace simhost
