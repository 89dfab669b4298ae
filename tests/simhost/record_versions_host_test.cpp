// The host model reads a registered record only as far as its version defines: each record of
// each kind and version ends where readable memory ends, and is registered (the one read the
// checks judge and the host keeps), then finished (read again to compare). A read past the end
// faults, here and under Windows.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/model/host.h"
#include "simhost/model/record_checks.h"
#include "simhost/model/record_copy.h"
#include "simhost/model/record_versions.h"
#include "tests/support/guarded_record.h"

namespace zrk::testing {
namespace {

using zrkhost::model::RegistrationKind;

struct Expected {
    uint32_t version;
    bool delegates;    // every kind: from 11
    bool moduleFlags;  // modules: from 14
};

constexpr Expected kVersions[] = {
    {9, false, false}, {10, false, false}, {11, true, false}, {12, true, false},
    {13, true, false}, {14, true, true},   {15, true, true},
};

bool Absent(RegistrationKind kind, uint32_t version, std::string_view field) {
    for (const zrkhost::model::VersionedField& absent : zrkhost::model::AbsentFields(kind, version))
        if (absent.name == field) return true;
    return false;
}

TEST(HostRecordVersionsTest, RecordsAreReadAsFarAsTheirVersionDefines) {
    for (RegistrationKind kind :
         {RegistrationKind::kClass, RegistrationKind::kExtension, RegistrationKind::kModule}) {
        for (const Expected& e : kVersions) {
            SCOPED_TRACE(std::string(EntryName(kind)) + " version " + std::to_string(e.version));
            Guarded guarded = GuardedRecord(kind, e.version, "GuardedZRK");
            zrkhost::model::Host host;
            host.ExpectSdkVersion(static_cast<int32_t>(e.version));
            RegisterGuarded(kind, guarded);
            EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
            ASSERT_EQ(host.registrations().size(), 1u);
            EXPECT_EQ(host.registrations().front().name, "GuardedZRK");

            // What the host kept of the record: the members a version lacks are not there.
            ASSERT_NE(host.registrations().front().copy, nullptr);
            const zrkhost::model::RecordCopy& read = *host.registrations().front().copy;
            ASSERT_EQ(read.delegates.elements.size(), e.delegates ? 1u : 0u);
            if (e.delegates) {
                EXPECT_EQ(read.delegates.elements[0].declaration, "Tick(n as Integer)");
            }
            EXPECT_EQ(Absent(kind, e.version, "delegates"), !e.delegates);
            if (kind == RegistrationKind::kModule) {
                EXPECT_EQ(read.flags, e.moduleFlags ? 0x200u : 0u);
                EXPECT_EQ(Absent(kind, e.version, "flags"), !e.moduleFlags);
            } else {
                EXPECT_EQ(read.flags, 0x200u);
                EXPECT_EQ(read.enums.elements.size(), e.delegates ? 1u : 0u);
                EXPECT_EQ(Absent(kind, e.version, "enums"), !e.delegates);
            }
        }
    }
}

// What the host reports stays reported for a record that ends early: a count without its array.
TEST(HostRecordVersionsTest, PairsAVersionHasAreStillChecked) {
    for (uint32_t version : {11u, 13u}) {
        SCOPED_TRACE(version);
        Guarded guarded = GuardedRecord(RegistrationKind::kModule, version, "GuardedZRK");
        auto* record = static_cast<unsigned char*>(guarded.record);
        const uint64_t count = 2;
        std::memset(record + offsetof(ModuleDefinition, delegates), 0, sizeof(void*));
        std::memcpy(record + offsetof(ModuleDefinition, delegateCount), &count, sizeof count);
        std::vector<std::string> faults = zrkhost::model::CheckRecord(
            RegistrationKind::kModule, zrkhost::model::ReadRecord(RegistrationKind::kModule, record),
            static_cast<int32_t>(version), "M");
        EXPECT_EQ(faults, std::vector<std::string>{"M: delegates is null with delegateCount 2"});
    }
}

}  // namespace
}  // namespace zrk::testing
