// The host entry points the library calls, as one list.
//
// Every lazily bound entry point appears once here with its raw signature, the result type its
// wrapper gives and the value the wrapper gives when the host lacks it. host/entry_table.cpp
// generates the wrappers from this list; the reference host uses the same list to offer them.
#pragma once

#include "host/host_types.h"

namespace zrk {

struct ClassDefinition;
struct ModuleDefinition;

// X(name, raw result, wrapper result, parameters, arguments, value if missing)
#define ZRK_LAZY_HOST_ENTRIES(X)                                                                             \
    X(REALinRuntime, HostBoolean, bool, (), (), false)                                                       \
    X(PluginRegisterClass, void, void, (ClassDefinition * definition), (definition), void())                 \
    X(PluginRegisterClassExtension, void, void, (ClassDefinition * definition), (definition), void())        \
    X(PluginRegisterModule, void, void, (ModuleDefinition * definition), (definition), void())               \
    X(REALBuildString, HostString, HostString, (const void* data, uint32_t byteCount), (data, byteCount),    \
      nullptr)                                                                                               \
    X(REALBuildStringWithEncoding, HostString, HostString,                                                   \
      (const void* data, uint32_t byteCount, Encoding encoding), (data, byteCount, encoding), nullptr)       \
    X(REALSetStringEncoding, void, void, (HostString string, Encoding encoding), (string, encoding), void()) \
    X(REALConvertString, HostString, HostString, (HostString string, Encoding encoding), (string, encoding), \
      nullptr)                                                                                               \
    X(REALUnlockString, void, void, (HostString string), (string), void())                                   \
    X(PluginNewInstance, HostObject, HostObject, (const char* className), (className), nullptr)              \
    X(REALSetPropValueString, HostBoolean, bool,                                                             \
      (HostObject object, const char* property, HostString value), (object, property, value), false)         \
    X(REALSetPropValueInteger, HostBoolean, bool, (HostObject object, const char* property, int64_t value),  \
      (object, property, value), false)                                                                      \
    X(RuntimeRaiseException, void, void, (HostObject exception), (exception), void())                        \
    X(REALUnlockObject, void, void, (HostObject object), (object), void())                                   \
    X(RuntimeArrayCreateSingleDimBoundedArray, HostArray, HostArray, (int32_t elementKind, int64_t bound),   \
      (elementKind, bound), nullptr)

// The two entry points REALPluginMain asks for directly, once each; they have no slot.
using REALGetRBVersionFn = double (*)();
using RegisterPluginVersionFn = void (*)(int32_t sdkVersion);
inline constexpr const char kREALGetRBVersionName[] = "REALGetRBVersion";
inline constexpr const char kRegisterPluginVersionName[] = "RegisterPluginVersion";

// Raw signatures, as the host implements them: REALinRuntimeFn, PluginRegisterClassFn, ...
#define ZRK_DECLARE_ENTRY_TYPE(name, raw, wrapped, params, args, missing) using name##Fn = raw(*) params;
ZRK_LAZY_HOST_ENTRIES(ZRK_DECLARE_ENTRY_TYPE)
#undef ZRK_DECLARE_ENTRY_TYPE

enum class HostEntry : int {
#define ZRK_ENTRY_ID(name, raw, wrapped, params, args, missing) name,
    ZRK_LAZY_HOST_ENTRIES(ZRK_ENTRY_ID)
#undef ZRK_ENTRY_ID
        kCount
};

inline constexpr int kLazyHostEntryCount = static_cast<int>(HostEntry::kCount);
static_assert(kLazyHostEntryCount == 15);

// The name the resolver is asked for, exactly as the host spells it.
inline constexpr const char* kHostEntryNames[kLazyHostEntryCount] = {
#define ZRK_ENTRY_NAME(name, raw, wrapped, params, args, missing) #name,
    ZRK_LAZY_HOST_ENTRIES(ZRK_ENTRY_NAME)
#undef ZRK_ENTRY_NAME
};

}  // namespace zrk
