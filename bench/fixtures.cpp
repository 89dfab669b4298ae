/*
 * Loads the plug-in under measurement, reads back what it registered, and makes the texts and
 * plain loops it is measured with. A caller opens the image, resets the recording host and runs
 * main; only then do FindMembers and BlocksKeptByHost have records to read, and both follow
 * pointers inside those records, so they belong before Close. Each text function starts its own
 * generator from the same seed, so equal arguments give equal texts on every run. The loops at the
 * end depend on nothing but their arguments.
 */
#include "bench/fixtures.h"

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host_versions.h"

namespace zrk::bench {

bool PluginImage::Open(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    // If the symbol is missing, Open returns false but leaves handle set, so the image stays
    // loaded until Close.
    main = reinterpret_cast<void (*)(HostResolver)>(dlsym(handle, "REALPluginMain"));
    return main != nullptr;
}

void PluginImage::Close() {
    if (handle != nullptr) dlclose(handle);
    // With both pointers cleared, a second Close does nothing and main cannot point into an
    // unmapped image.
    handle = nullptr;
    main = nullptr;
}

size_t ExpectedRegistrations(double version) {
    const size_t classes = 3;
    const size_t extensions = version >= kFirstHostWithDesktopApplication ? 3 : 2;
    return classes + extensions;
}

KeptBlocks BlocksKeptByHost(const RecordingHost& host, const HeapWindow& window) {
    KeptBlocks result;
    auto count = [&](const void* block) {
        if (block == nullptr) return;
        ++(IsLiveFromWindow(window, block) ? result.kept : result.foreign);
    };
    // moduleCount keeps rising once the array is full, so the second bound stops the loop at the
    // last stored record.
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
            // Ten characters include the parenthesis, so a longer method name that merely starts
            // with postEvent does not match.
            if (std::strncmp(record->methods[i].declaration, "postEvent(", 10) == 0) {
                members.postEvent = reinterpret_cast<MemberEntry>(record->methods[i].function.Bits());
            }
        }
    }
    return members;
}

namespace {

// The state must not be zero, since shifts and xors would keep it zero; from a nonzero seed it
// never gets there.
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

namespace {

void FillUtf32(XorShift& random, uint32_t* text, size_t codePoints, int astralPercent) {
    constexpr uint32_t kSurrogates = 0xE000 - 0xD800;
    for (size_t i = 0; i < codePoints; ++i) {
        uint32_t& c = text[i];
        if (random.Below(100) < static_cast<uint32_t>(astralPercent)) {
            c = 0x10000 + random.Below(0x100000);
        } else {
            // Draws from a range with the surrogates cut out, then moves the upper part past the
            // gap: 0xD7FF stays, 0xD800 becomes 0xE000, and the largest draw, 0xF7FF, becomes
            // 0xFFFF.
            c = 0x20 + random.Below(0x10000 - 0x20 - kSurrogates);
            if (c >= 0xD800) c += kSurrogates;
        }
    }
}

}  // namespace

std::vector<uint32_t> Utf32Text(size_t codePoints, int astralPercent) {
    XorShift random;
    std::vector<uint32_t> text(codePoints);
    FillUtf32(random, text.data(), codePoints, astralPercent);
    return text;
}

Utf32Texts DistinctUtf32Texts(size_t codePoints, int astralPercent, size_t minBytes) {
    Utf32Texts texts;
    texts.codePoints = codePoints;
    const size_t textBytes = codePoints * sizeof(uint32_t);
    // Rounds up to whole texts: 4096 code points take 16384 bytes, so 8 MiB gives 512 texts. An
    // empty text counts as one, which avoids a division by zero here and in the modulo of Text.
    texts.count = textBytes == 0 ? 1 : std::max<size_t>(2, (minBytes + textBytes - 1) / textBytes);
    texts.all.resize(texts.count * codePoints);
    XorShift random;
    FillUtf32(random, texts.all.data(), texts.all.size(), astralPercent);
    return texts;
}

size_t ByteLoopFindNonAscii(const unsigned char* data, size_t length) {
    size_t i = 0;
    while (i < length && data[i] <= 0x7F) ++i;
    return i;
}

size_t VectorFindNonAscii(const unsigned char* data, size_t length) {
    size_t i = 0;
#if defined(__aarch64__)
    // A step runs only while 16 whole bytes remain, so no load passes the end; the byte loop below
    // takes the rest.
    for (; i + 16 <= length; i += 16) {
        const uint8x16_t bytes = vld1q_u8(data + i);
        if (vmaxvq_u8(bytes) > 0x7F) {
            // Four bits per byte, the first flagged byte's bits lowest.
            const uint8x8_t nibbles =
                vshrn_n_u16(vreinterpretq_u16_s8(vshrq_n_s8(vreinterpretq_s8_u8(bytes), 7)), 4);
            // If byte 5 is the first above 0x7F, the lowest set bit is 20, and 20 / 4 gives 5.
            const uint64_t mask = vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
            return i + static_cast<size_t>(std::countr_zero(mask)) / 4;
        }
    }
#elif defined(__SSE2__)
    for (; i + 16 <= length; i += 16) {
        // Here the mask has one bit per byte, so the trailing zero count is already the offset.
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        if (mask != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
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
            // For 0x1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten
            // bits, 0x200, give 0xDE00.
            units[written++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
            units[written++] = static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units[written++] = 0xFFFD;
        }
    }
    // The terminator is not part of the returned count, so units needs room for 2 * count + 1
    // entries.
    units[written] = 0;
    return written;
}

}  // namespace zrk::bench
