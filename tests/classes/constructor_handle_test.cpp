// NSApplicationZRK's "Constructor" against hand-made instance objects: it must see the whole
// 64-bit Handle at the place the host keeps the data area, and nothing else of the object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "classes/instance_data.h"
#include "classes/nsapplication_members.h"
#include "diagnostics/debug_switch.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::testing::InProcessHost;

// An instance object as the host lays it out: a header it owns, then the data area.
struct alignas(8) FakeInstance {
    unsigned char bytes[zrk::kInstanceDataOffset + 16];

    FakeInstance(int64_t handle, unsigned char headerFill) {
        std::memset(bytes, headerFill, sizeof bytes);
        std::memcpy(bytes + zrk::kInstanceDataOffset, &handle, sizeof handle);
    }
    zrk::HostObject object() { return reinterpret_cast<zrk::HostObject>(bytes); }
};

TEST(NSApplicationConstructorTest, RaisesExactlyWhenTheWholeHandleIsNotZero) {
    const struct {
        int64_t handle;
        unsigned char headerFill;  // the host's own bytes around the data area must not count
        bool raises;
    } cases[] = {
        {0, 0x00, false},
        {0, 0xFF, false},
        {1, 0x00, true},
        {-1, 0x00, true},
        {int64_t{1} << 32, 0x00, true},  // only the high word set: a 32-bit read would miss it
        {std::numeric_limits<int64_t>::min(), 0x00, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Handle " << c.handle << ", header bytes " << int(c.headerFill));
        InProcessHost host;
        FakeInstance instance(c.handle, c.headerFill);
        const FakeInstance before = instance;
        zrk::nsapplication::Constructor(instance.object());

        const auto& raised = host->raised();
        ASSERT_EQ(raised.size(), c.raises ? 1u : 0u);
        if (c.raises) {
            EXPECT_EQ(raised[0].className, "UnsupportedOperationException");
            ASSERT_TRUE(raised[0].message.has_value());
            EXPECT_EQ(raised[0].message->bytes,
                      "Constructor called too often. Object is already initialized.");
            EXPECT_EQ(raised[0].errorNumber, 0);
        }
        // The method leaves the instance as it found it.
        EXPECT_EQ(std::memcmp(before.bytes, instance.bytes, sizeof before.bytes), 0);
        EXPECT_EQ(host->Finish(), std::vector<std::string>{});
    }
}

// The host never passes nil for an instance; should it, the method must not read through it.
TEST(NSApplicationConstructorTest, NilInstanceIsTreatedAsNotInitialised) {
    InProcessHost host;
    zrk::gDebugMode = true;
    zrk::nsapplication::Constructor(nullptr);
    zrk::gDebugMode = false;
    EXPECT_TRUE(host->raised().empty());
    EXPECT_EQ(host->debugLines(), std::vector<std::string>{"ZRK Debug: Constructor"});
}

}  // namespace
