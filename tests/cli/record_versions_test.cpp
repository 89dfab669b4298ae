// Records read as far as their version defines: each record is placed at the very end of a
// readable page with an inaccessible page after it, so a host that reads one byte past what the
// version defines faults. The host's checks and snapshots, the listing, its JSON and the diff all
// read such records here.
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host/entry_points.h"
#include "registration/definitions.h"
#include "simhost/model/other_records.h"
#include "simhost/model/record_versions.h"
#include "simhost/render/listing.h"
#include "tests/support/guarded_bytes.h"
#include "tests/support/guarded_record.h"

using namespace zrkhost::model;
using namespace zrkhost::render;

namespace {

using zrk::testing::EntryName;
using zrk::testing::Guarded;
using zrk::testing::GuardedBytes;
using zrk::testing::GuardedRecord;
using zrk::testing::RegisterGuarded;

TEST(GuardedBytesTest, AReadPastTheEndFaults) {
    GuardedBytes guarded(8);
    std::memset(guarded.bytes(), 1, 8);
    volatile unsigned char* last = guarded.bytes() + 7;
    EXPECT_EQ(*last, 1);
    EXPECT_DEATH({ (void)*(last + 1); }, "");
}

// Registers the record on a fresh host that expects its version, and lists it.
Listing ListGuarded(RegistrationKind kind, uint32_t version, const char* name,
                    std::vector<std::string>* faults) {
    Guarded guarded = GuardedRecord(kind, version, name);
    Host host;
    host.ExpectSdkVersion(static_cast<int32_t>(version));
    RegisterGuarded(kind, guarded);
    Listing listing = CaptureListing(host, "Guarded.so");
    *faults = host.EndScenario();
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

// Controls, structures, enums and interfaces at the very end of readable memory, each as long as
// its kind and version make it: the checks, the snapshot, the listing, its JSON and the diff read
// none of what lies beyond.
TEST(OtherRecordVersionsTest, EachRecordIsReadOnlyAsFarAsItsKindAndVersionDefine) {
    static const char* const texts[] = {"Apple = 2", "Orange"};
    static zrk::MethodDefinition methods[1] = {{.declaration = "Area() as Double", .flags = 0x200}};
    const struct {
        const char* entry;
        uint32_t version;  // the SDK version reported
        size_t size;
        const char* absentLine;  // a line the listing must show, or null
    } cases[] = {
        {"PluginRegisterControl", 10, 168, "  sharedProperties absent (from record version 11)"},
        {"PluginRegisterMobileControl", 9, 168, "  enums absent (from record version 11)"},
        {"PluginRegisterControl", 13, 232, nullptr},
        {"PluginRegisterStructure", 13, sizeof(StructureRecord), nullptr},
        {"PluginRegisterEnum", 13, sizeof(EnumRecord), nullptr},
        {"PluginRegisterInterface", 13, sizeof(InterfaceRecord), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.version));
        unsigned char full[sizeof(ControlRecord)] = {};
        const std::string_view entry = c.entry;
        if (entry == "PluginRegisterStructure") {
            StructureRecord r{.name = "S", .fields = texts, .fieldCount = 2};
            std::memcpy(full, &r, sizeof r);
        } else if (entry == "PluginRegisterEnum") {
            EnumRecord r{.name = "E", .entries = texts, .entryCount = 2};
            std::memcpy(full, &r, sizeof r);
        } else if (entry == "PluginRegisterInterface") {
            InterfaceRecord r{.version = c.version, .name = "I", .methods = methods, .methodCount = 1};
            std::memcpy(full, &r, sizeof r);
        } else {
            ControlRecord r{
                .version = c.version, .name = "C", .dataSize = 8, .methods = methods, .methodCount = 1};
            std::memcpy(full, &r, sizeof r);
        }
        GuardedBytes guarded(c.size);
        std::memcpy(guarded.bytes(), full, c.size);
        Host host;
        host.ExpectSdkVersion(static_cast<int32_t>(c.version));
        reinterpret_cast<void (*)(const void*)>(Host::Resolve(c.entry))(guarded.bytes());
        Listing listing = CaptureListing(host, "Guarded.so");
        std::string text = RenderListing(listing);
        if (c.absentLine != nullptr) {
            EXPECT_EQ(LinesWith(text, c.absentLine).size(), 1u) << text;
        }
        EXPECT_EQ(LinesWith(text, "(2)").size() + LinesWith(text, "Methods (1)").size(), 1u) << text;
        EXPECT_FALSE(RenderListingJson(listing).empty());
        EXPECT_EQ(RenderDiff(listing, listing), "");
        EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
    }
}

}  // namespace
