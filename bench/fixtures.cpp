#include "bench/fixtures.h"

#include <dlfcn.h>

#include <cstring>

namespace zrk::bench {

bool PluginImage::Open(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    main = reinterpret_cast<void (*)(HostResolver)>(dlsym(handle, "REALPluginMain"));
    return main != nullptr;
}

void PluginImage::Close() {
    if (handle != nullptr) dlclose(handle);
    handle = nullptr;
    main = nullptr;
}

size_t ExpectedRegistrations(double version) {
    const size_t classes = 3;
    const size_t extensions = version >= 2021.03 ? 3 : 2;
    return classes + extensions;
}

KeptBlocks BlocksKeptByHost(const RecordingHost& host, const HeapWindow& window) {
    KeptBlocks result;
    auto count = [&](const void* block) {
        if (block == nullptr) return;
        ++(IsLiveFromWindow(window, block) ? result.kept : result.foreign);
    };
    for (size_t m = 0; m < host.moduleCount && m < RecordingHost::kMaxRecords; ++m) {
        const ModuleDefinition* module = host.modules[m];
        count(module);
        count(module->name);
        count(module->methods);
        for (uint64_t i = 0; i < module->methodCount; ++i) count(module->methods[i].declaration);
    }
    return result;
}

Members FindMembers(const RecordingHost& host) {
    Members members;
    for (size_t c = 0; c < host.classCount && c < RecordingHost::kMaxRecords; ++c) {
        const ClassDefinition* record = host.classes[c];
        if (std::strcmp(record->name, "NSApplicationZRK") != 0) continue;
        for (uint64_t i = 0; i < record->propertyCount; ++i) {
            if (std::strcmp(record->properties[i].name, "userInterfaceLayoutDirection") == 0) {
                members.stubZero = reinterpret_cast<MemberEntry>(record->properties[i].getter.Bits());
            }
        }
        for (uint64_t i = 0; i < record->methodCount; ++i) {
            if (std::strncmp(record->methods[i].declaration, "postEvent(", 10) == 0) {
                members.postEvent = reinterpret_cast<MemberEntry>(record->methods[i].function.Bits());
            }
        }
    }
    return members;
}

namespace {

struct XorShift {
    uint64_t state = 0x9E3779B97F4A7C15u;
    uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
};

}  // namespace

std::vector<unsigned char> AsciiText(size_t bytes) {
    XorShift random;
    std::vector<unsigned char> text(bytes);
    for (unsigned char& byte : text) byte = static_cast<unsigned char>(0x20 + random.Below(0x5F));
    return text;
}

std::vector<uint32_t> Utf32Text(size_t codePoints, int astralPercent) {
    XorShift random;
    std::vector<uint32_t> text(codePoints);
    constexpr uint32_t kSurrogates = 0xE000 - 0xD800;
    for (uint32_t& c : text) {
        if (random.Below(100) < static_cast<uint32_t>(astralPercent)) {
            c = 0x10000 + random.Below(0x100000);
        } else {
            c = 0x20 + random.Below(0x10000 - 0x20 - kSurrogates);
            if (c >= 0xD800) c += kSurrogates;
        }
    }
    return text;
}

size_t ByteLoopFindNonAscii(const unsigned char* data, size_t length) {
    size_t i = 0;
    while (i < length && data[i] <= 0x7F) ++i;
    return i;
}

// The conversion written the plain way: one code point per step, each case tested in turn.
size_t ReferenceUTF32ToUTF16(const uint32_t* codePoints, size_t count, uint16_t* units) {
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = codePoints[i];
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x10000) {
            units[written++] = static_cast<uint16_t>(c);
        } else if (c < 0x110000) {
            units[written++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
            units[written++] = static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units[written++] = 0xFFFD;
        }
    }
    units[written] = 0;
    return written;
}

}  // namespace zrk::bench
