// The host model reads a registered record only as far as its version defines: each record of
// each kind and version ends where readable memory ends, and is registered (the host's checks and
// its snapshot), then finished (the snapshot again). A read past the end faults, here and under
// Windows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/model/host.h"
#include "simhost/model/record_checks.h"
#include "tests/support/guarded_record.h"

namespace zrk::testing {
namespace {

using simhost::RegistrationKind;

struct Expected {
    uint32_t version;
    bool delegates;    // every kind: from 11
    bool moduleFlags;  // modules: from 14
};

constexpr Expected kVersions[] = {
    {9, false, false}, {10, false, false}, {11, true, false}, {12, true, false},
    {13, true, false}, {14, true, true},   {15, true, true},
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(HostRecordVersionsTest, RecordsAreReadAsFarAsTheirVersionDefines) {
    for (RegistrationKind kind :
         {RegistrationKind::kClass, RegistrationKind::kExtension, RegistrationKind::kModule}) {
        for (const Expected& e : kVersions) {
            SCOPED_TRACE(std::string(EntryName(kind)) + " version " + std::to_string(e.version));
            Guarded guarded = GuardedRecord(kind, e.version, "GuardedZRK");
            simhost::Host host;
            host.ExpectSdkVersion(static_cast<int32_t>(e.version));
            RegisterGuarded(kind, guarded);
            EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
            ASSERT_EQ(host.registrations().size(), 1u);
            EXPECT_EQ(host.registrations().front().name, "GuardedZRK");

            std::string snapshot = simhost::SnapshotRecord(kind, guarded.record);
            EXPECT_EQ(Contains(snapshot, "declaration=\"Tick(n as Integer)\""), e.delegates) << snapshot;
            EXPECT_EQ(Contains(snapshot, "delegates=absent"), !e.delegates) << snapshot;
            if (kind == RegistrationKind::kModule) {
                EXPECT_EQ(Contains(snapshot, " flags=512 "), e.moduleFlags) << snapshot;
                EXPECT_EQ(Contains(snapshot, "flags=absent"), !e.moduleFlags) << snapshot;
            } else {
                EXPECT_TRUE(Contains(snapshot, " flags=512 ")) << snapshot;
                EXPECT_EQ(Contains(snapshot, "enums=absent"), !e.delegates) << snapshot;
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
        std::vector<std::string> faults =
            simhost::CheckRecord(RegistrationKind::kModule, record, static_cast<int32_t>(version), "M");
        EXPECT_EQ(faults, std::vector<std::string>{"M: delegates is null with delegateCount 2"});
    }
}

}  // namespace
}  // namespace zrk::testing
