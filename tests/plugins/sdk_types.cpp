// A method per intrinsic type, each answering in the same type so that a value passed or read in
// the wrong width shows (127 + 1 is -128 in an Int8, 0 in 64 bits is not), one mixing word and
// floating-point parameters, one taking two ByRef parameters, and one handing back the Variant it
// was given.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

HostEntry<void (*)(void*)> REALLockObject{"REALLockObject"};

template <typename T>
T Next(void*, T value) {
    return static_cast<T>(value + 1);
}
float Half(void*, float value) {
    return value / 2;
}
double HalfDouble(void*, double value) {
    return value / 2;
}
int64_t Double(void*, int64_t tenThousandths) {
    return tenThousandths * 2;
}
uint8_t Invert(void*, uint8_t value) {
    return value == 0 ? 1 : 0;
}
uint32_t Redder(void*, uint32_t color) {
    return color | 0xFF0000;
}
void* Offset(void*, unsigned char* address) {
    return address + 8;
}
double Mixed(void*, int8_t a, float b, uint16_t c, double d, uint8_t e) {
    return a + b + c + d + e;
}
void Swap(void*, int64_t* a, int64_t* b) {
    int64_t t = *a;
    *a = *b;
    *b = t;
}
int64_t Dance(void*, uint8_t numDances) {
    return numDances * 10;
}
// The variant is the host's for the call: returning it takes a reference of the plug-in's own.
void* Echo(void*, void* variant) {
    (*REALLockObject)(variant);
    return variant;
}

Function F(auto function) {
    return reinterpret_cast<Function>(function);
}

Method gMethods[] = {
    {.function = F(&Next<int8_t>), .declaration = "NextInt8(v as Int8) as Int8"},
    {.function = F(&Next<uint8_t>), .declaration = "NextUInt8(v as UInt8) as UInt8"},
    {.function = F(&Next<int16_t>), .declaration = "NextInt16(v as Int16) as Int16"},
    {.function = F(&Next<uint16_t>), .declaration = "NextUInt16(v as UInt16) as UInt16"},
    {.function = F(&Next<int32_t>), .declaration = "NextInt32(v as Int32) as Int32"},
    {.function = F(&Next<uint32_t>), .declaration = "NextUInt32(v as UInt32) as UInt32"},
    {.function = F(&Next<int64_t>), .declaration = "NextInt64(v as Int64) as Int64"},
    {.function = F(&Next<uint64_t>), .declaration = "NextUInt64(v as UInt64) as UInt64"},
    {.function = F(&Next<int64_t>), .declaration = "NextInteger(v as Integer) as Integer"},
    {.function = F(&Half), .declaration = "Half(v as Single) as Single"},
    {.function = F(&HalfDouble), .declaration = "HalfDouble(v as Double) as Double"},
    {.function = F(&Double), .declaration = "Double(v as Currency) as Currency"},
    {.function = F(&Invert), .declaration = "Invert(v as Boolean) as Boolean"},
    {.function = F(&Redder), .declaration = "Redder(c as Color) as Color"},
    {.function = F(&Offset), .declaration = "Offset(p as Ptr) as Ptr"},
    {.function = F(&Mixed),
     .declaration = "Mixed(a as Int8, b as Single, c as UInt16, d as Double, e as Boolean) as Double"},
    {.function = F(&Swap), .declaration = "Swap(ByRef a as Integer, ByRef b as Integer)"},
    {.function = F(&Dance), .declaration = "Dance(numDances as UInt8) as Integer"},
    {.function = F(&Echo), .declaration = "Echo(v as Variant) as Variant"},
};

Class11 gTypes = {.base = {.version = kSdkVersion,
                           .name = "FixtureTypes",
                           .dataSize = 0,
                           .methods = gMethods,
                           .methodCount = sizeof gMethods / sizeof gMethods[0],
                           .flags = kAllTargets}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gTypes);
}
