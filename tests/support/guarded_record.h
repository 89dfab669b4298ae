// Class, extension and module records of any version, each placed so that readable memory ends
// where the version's layout ends (GuardedBytes), and their registration with the active host.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "host/entry_points.h"
#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "simhost/model/record_versions.h"
#include "tests/support/guarded_bytes.h"

namespace zrk::testing {

// The members every record points to; what a version lacks is still filled in the full record,
// so a host that read it would list it.
inline void Ping() {}
inline zrk::MethodDefinition gGuardedMethods[] = {{.function = &Ping, .declaration = "Ping"}};
inline zrk::DelegateDefinition gGuardedDelegates[] = {{.declaration = "Tick(n as Integer)", .flags = 0x20}};
inline zrk::EnumDefinition gGuardedEnums[] = {{.flags = 0x20}};

struct Guarded {
    std::unique_ptr<GuardedBytes> bytes;
    void* record = nullptr;
};

// A record of `version` with only the bytes that version defines readable.
inline Guarded GuardedRecord(zrkhost::model::RegistrationKind kind, uint32_t version, const char* name) {
    Guarded out;
    size_t size = zrkhost::model::RecordSize(kind, version);
    out.bytes = std::make_unique<GuardedBytes>(size);
    if (kind == zrkhost::model::RegistrationKind::kModule) {
        zrk::ModuleDefinition full{
            .version = version, .name = name, .methods = gGuardedMethods, .methodCount = 1};
        full.delegates = gGuardedDelegates;
        full.delegateCount = 1;
        full.flags = 0x200;
        std::memcpy(out.bytes->bytes(), &full, size);
    } else {
        zrk::ClassDefinition full{.version = version, .name = name, .dataSize = 16};
        full.methods = gGuardedMethods;
        full.methodCount = 1;
        full.flags = 0x200;
        full.delegates = gGuardedDelegates;
        full.delegateCount = 1;
        full.enums = gGuardedEnums;
        full.enumCount = 1;
        std::memcpy(out.bytes->bytes(), &full, size);
    }
    out.record = out.bytes->bytes();
    return out;
}

inline const char* EntryName(zrkhost::model::RegistrationKind kind) {
    switch (kind) {
        case zrkhost::model::RegistrationKind::kClass:
            return "PluginRegisterClass";
        case zrkhost::model::RegistrationKind::kExtension:
            return "PluginRegisterClassExtension";
        case zrkhost::model::RegistrationKind::kModule:
            return "PluginRegisterModule";
    }
    return "";
}

// Hands the record to the registration entry point of its kind on the active host.
inline void RegisterGuarded(zrkhost::model::RegistrationKind kind, const Guarded& guarded) {
    void* entry = zrkhost::model::Host::Resolve(EntryName(kind));
    if (kind == zrkhost::model::RegistrationKind::kModule) {
        reinterpret_cast<zrk::PluginRegisterModuleFn>(entry)(
            static_cast<zrk::ModuleDefinition*>(guarded.record));
    } else {
        reinterpret_cast<zrk::PluginRegisterClassFn>(entry)(
            static_cast<zrk::ClassDefinition*>(guarded.record));
    }
}

}  // namespace zrk::testing
