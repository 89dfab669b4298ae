// A class whose constructor fills its instance data where the host says it lies: at the instance
// address plus the forSystemUse the host wrote into the class record when it accepted it, which is
// how the vendor's glue finds the data of every class. A String, a UInt32 and a UInt8 field, each
// a value that a read at another place, of another width or with a sign would get wrong; the host
// reads them back through the standard accessor. The destructor lets go of the string it made.
#include <cstddef>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

HostEntry<void* (*)(const void*, uint32_t)> REALBuildString{"REALBuildString"};
HostEntry<void (*)(void*)> REALUnlockString{"REALUnlockString"};

struct Data {
    void* name;
    uint32_t count;
    uint8_t level;
};
static_assert(offsetof(Data, count) == 8 && offsetof(Data, level) == 12 && sizeof(Data) == 16);

constexpr char kName[] = "filled in by the constructor";

void Construct(void* instance);
void Destruct(void* instance);

Property gProperties[] = {
    DirectProperty("Name", "String", kAllTargets, offsetof(Data, name), false),
    DirectProperty("Count", "UInt32", kAllTargets, offsetof(Data, count), false),
    DirectProperty("Level", "UInt8", kAllTargets, offsetof(Data, level), false),
};

Class11 gRecord{.base = {.version = kSdkVersion,
                         .name = "FixtureData",
                         .dataSize = sizeof(Data),
                         .constructor = reinterpret_cast<Function>(&Construct),
                         .destructor = reinterpret_cast<Function>(&Destruct),
                         .properties = gProperties,
                         .propertyCount = sizeof gProperties / sizeof gProperties[0],
                         .flags = kAllTargets}};

Data* DataOf(void* instance) {
    return reinterpret_cast<Data*>(static_cast<unsigned char*>(instance) + gRecord.base.forSystemUse);
}

void Construct(void* instance) {
    Data* data = DataOf(instance);
    data->name = (*REALBuildString)(kName, sizeof kName - 1);
    data->count = 4000000000u;
    data->level = 200;
}

void Destruct(void* instance) {
    (*REALUnlockString)(DataOf(instance)->name);
}

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gRecord);
}
