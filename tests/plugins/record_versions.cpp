// A class and a module of one record version (the SDK version, 9 to 15, one build per version),
// each followed in the image by what a reader taking the newest layout would read for the fields
// the version lacks: a delegate pair pointing to a real delegate ("Stray"), and a flag word. A
// host that reads past the record lists them.
#include <cstring>
#include <type_traits>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

#define FIXTURE_QUOTE(x) #x
#define FIXTURE_STRING(x) FIXTURE_QUOTE(x)
constexpr uint32_t kVersion = kSdkVersion;
constexpr uint32_t kStrayFlags = 0x192A8520;

using ClassRecord = std::conditional_t<(kVersion < 11), Class9, Class11>;
using ModuleRecord = std::conditional_t<
    (kVersion < 11), Module9,
    std::conditional_t<(kVersion < 13), Module11,
                       std::conditional_t<(kVersion < 14), Module13,
                                          std::conditional_t<(kVersion < 15), Module14, Module15>>>>;

// Every layout starts with the one before it, so each record is reached as its oldest layout and,
// where its version has them, as the layouts that bring the newer fields.
template <typename Layout, typename Image>
Layout& As(Image& image) {
    static_assert(sizeof(Layout) <= sizeof(image));
    return *reinterpret_cast<Layout*>(&image);
}

Method gMethods[] = {
    {.function = Gives(ZeroWord), .declaration = "Ping(n as Integer) as Integer", .flags = kDesktop}};
Delegate gDelegates[] = {{.declaration = "Tick(n as Integer)", .flags = kPublic}};
Delegate gStray[] = {{.declaration = "Stray(n as Integer)", .flags = kPublic}};

// Each record and the bytes that follow it in the image, up to the newest layout's end.
struct {
    ClassRecord record;
    unsigned char after[sizeof(Class11) - sizeof(ClassRecord) + 8];
} gClass{};
struct {
    ModuleRecord record;
    unsigned char after[sizeof(Module15) - sizeof(ModuleRecord) + 8];
} gModule{};

// Writes `value` where the newest layout has a field at `offset`, if that is past the record.
template <typename Image, typename T>
void After(Image& image, size_t offset, const T& value) {
    if (offset >= sizeof(image.record))
        std::memcpy(image.after + (offset - sizeof(image.record)), &value, sizeof value);
}

}  // namespace

void fixture::PluginEntry() {
    Class9& c = As<Class9>(gClass);
    c.version = kVersion;
    c.name = "RecordV" FIXTURE_STRING(FIXTURE_SDK_VERSION) "ZRK";
    c.dataSize = 16;
    c.constructor = Nothing;
    c.methods = gMethods;
    c.methodCount = 1;
    c.flags = kDesktop;
    if (kVersion >= 11) {
        As<Class11>(gClass).delegates = gDelegates;
        As<Class11>(gClass).delegateCount = 1;
    }
    After(gClass, offsetof(Class11, delegates), &gStray[0]);
    After(gClass, offsetof(Class11, delegateCount), uint64_t{1});
    (*PluginRegisterClass)(&gClass.record);

    Module9& m = As<Module9>(gModule);
    m.version = kVersion;
    m.name = "RecordV" FIXTURE_STRING(FIXTURE_SDK_VERSION) "Module";
    m.methods = gMethods;
    m.methodCount = 1;
    if (kVersion >= 11) {
        As<Module11>(gModule).delegates = gDelegates;
        As<Module11>(gModule).delegateCount = 1;
    }
    if (kVersion >= 14) As<Module14>(gModule).flags = kDesktop;
    After(gModule, offsetof(Module11, delegates), &gStray[0]);
    After(gModule, offsetof(Module11, delegateCount), uint64_t{1});
    After(gModule, offsetof(Module14, flags), kStrayFlags);
    (*PluginRegisterModule)(&gModule.record);
}
