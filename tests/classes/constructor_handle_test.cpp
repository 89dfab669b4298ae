// NSApplicationZRK's "Constructor" against hand-made instance objects: it must see the whole
// 64-bit Handle at the place the host said it keeps the data area, and nothing else of the object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "classes/instance_data.h"
#include "classes/nsapplication_members.h"
#include "diagnostics/debug_switch.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::testing::InProcessHost;

// An instance object as a host lays it out: bytes of its own around a data area at `dataOffset`.
struct alignas(8) FakeInstance {
    static constexpr size_t kDataSize = 16;
    unsigned char bytes[96 + kDataSize];

    FakeInstance(size_t dataOffset, int64_t handle, unsigned char hostFill) {
        std::memset(bytes, hostFill, sizeof bytes);
        std::memset(bytes + dataOffset, 0, kDataSize);
        std::memcpy(bytes + dataOffset, &handle, sizeof handle);
    }
    zrk::HostObject object() { return reinterpret_cast<zrk::HostObject>(bytes); }
};

// What the host wrote into a class record's forSystemUse when it accepted it, for the run of one
// test; the records are the library's own, so each is put back.
class WrittenDataOffset {
  public:
    WrittenDataOffset(uint64_t offset, zrk::ClassDefinition& record = zrk::gNSApplicationClass)
        : record_(record), saved_(record.forSystemUse) {
        record_.forSystemUse = offset;
    }
    ~WrittenDataOffset() { record_.forSystemUse = saved_; }
    WrittenDataOffset(const WrittenDataOffset&) = delete;
    WrittenDataOffset& operator=(const WrittenDataOffset&) = delete;

  private:
    zrk::ClassDefinition& record_;
    uint64_t saved_;
};

TEST(NSApplicationConstructorTest, RaisesExactlyWhenTheWholeHandleIsNotZero) {
    // Hosts that lay the data area at 48, 64 and 32 and say so, and one that says nothing (0), whose
    // area is at 48. The host's own bytes are filled so that a read at any other place sees them.
    const struct {
        uint64_t written;
        size_t dataOffset;
    } hosts[] = {{48, 48}, {64, 64}, {32, 32}, {0, 48}};
    const struct {
        int64_t handle;
        unsigned char hostFill;  // the host's own bytes around the data area must not count
        bool raises;
    } cases[] = {
        {0, 0x00, false},
        {0, 0xFF, false},
        {1, 0x00, true},
        {-1, 0x00, true},
        {int64_t{1} << 32, 0x00, true},  // only the high word set: a 32-bit read would miss it
        {std::numeric_limits<int64_t>::min(), 0x00, true},
    };
    for (const auto& h : hosts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "forSystemUse " << h.written << ", Handle " << c.handle
                                            << ", host bytes " << int(c.hostFill));
            InProcessHost host;
            WrittenDataOffset written(h.written);
            FakeInstance instance(h.dataOffset, c.handle, c.hostFill);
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
            EXPECT_EQ(host->EndScenario(), std::vector<std::string>{});
        }
    }
}

// Only the record of the instance's own class says where its data lies; the other classes' records
// may hold other offsets.
TEST(NSApplicationConstructorTest, ReadsTheOffsetOfItsOwnClassRecord) {
    InProcessHost host;
    WrittenDataOffset application(64);
    WrittenDataOffset dockTile(32, zrk::gNSDockTileClass);
    WrittenDataOffset serviceProvider(32, zrk::gNSServiceProviderClass);
    FakeInstance instance(64, 7, 0xFF);
    std::memset(instance.bytes + 32, 0, sizeof(int64_t));  // a zero where another class keeps Handle
    zrk::nsapplication::Constructor(instance.object());
    EXPECT_EQ(host->raised().size(), 1u);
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
