// A database-style class whose properties share one getter and one setter per type, each finding
// its field by the `param` the host passes (the property record's offset field), beside a shared
// property and a method pair whose setter takes an index before the value.
#include <cstring>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

// The host keeps the instance data 48 bytes into the instance.
unsigned char* Data(void* instance) {
    return static_cast<unsigned char*>(instance) + 48;
}

template <typename T>
T GetField(void* instance, int32_t param) {
    T value;
    std::memcpy(&value, Data(instance) + param, sizeof value);
    return value;
}

template <typename T>
void SetField(void* instance, int32_t param, T value) {
    std::memcpy(Data(instance) + param, &value, sizeof value);
}

int64_t gRetries = 3;
int64_t GetRetries() {
    return gRetries;
}
void SetRetries(int64_t retries) {
    gRetries = retries;
}

// Slots live in the data area after the two fields.
int64_t GetSlot(void* instance, int64_t index) {
    return GetField<int64_t>(instance, static_cast<int32_t>(16 + 8 * (index & 1)));
}
void SetSlot(void* instance, int64_t index, int64_t value) {
    SetField<int64_t>(instance, static_cast<int32_t>(16 + 8 * (index & 1)), value);
}

template <typename F>
uintptr_t Address(F function) {
    return reinterpret_cast<uintptr_t>(function);
}

Property gProperties[] = {
    {.name = "Port",
     .type = "Integer",
     .flags = kAllTargets,
     .getter = Address(&GetField<int64_t>),
     .setter = Address(&SetField<int64_t>),
     .offset = 0},
    {.name = "Timeout",
     .type = "Int32",
     .flags = kAllTargets,
     .getter = Address(&GetField<int32_t>),
     .setter = Address(&SetField<int32_t>),
     .offset = 8},
};

Property gShared[] = {
    {.name = "Retries",
     .type = "Integer",
     .flags = kAllTargets,
     .getter = Address(&GetRetries),
     .setter = Address(&SetRetries)},
};

Method gMethods[] = {
    {.function = reinterpret_cast<Function>(&GetSlot),
     .setter = reinterpret_cast<Function>(&SetSlot),
     .declaration = "Slot(index as Integer) as Integer",
     .flags = kAllTargets},
};

Class11 gDatabase = {.base = {.version = kSdkVersion,
                              .name = "FixtureDatabase",
                              .dataSize = 32,
                              .properties = gProperties,
                              .propertyCount = 2,
                              .methods = gMethods,
                              .methodCount = 1,
                              .flags = kAllTargets,
                              .sharedProperties = gShared,
                              .sharedPropertyCount = 1}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gDatabase);
}
