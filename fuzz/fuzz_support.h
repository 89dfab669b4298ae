// Shared by the fuzz targets and their seed writer: the byte format in which an input spells its
// choices, a capture of the debug lines, and a loud stop when an oracle disagrees.
//
// The format is plain so that seeds can be written by hand or by fuzz_seeds: little-endian
// integers read from the front, texts as a 16-bit length and their bytes. An exhausted input reads
// as zeros, so every prefix of an input is an input too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform.h"

namespace zrk::fuzz {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    size_t left() const { return empty() ? 0 : size_ - at_; }

    uint8_t U8() { return empty() ? 0 : data_[at_++]; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
    uint64_t U64() { return U32() | (static_cast<uint64_t>(U32()) << 32); }

    // At most `n` bytes, fewer when the input ends.
    std::string Bytes(size_t n) {
        n = std::min(n, left());
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return bytes;
    }
    std::string Rest() { return Bytes(left()); }

    // A value from `table` when the selector byte indexes it, else a raw value that follows.
    template <typename T, size_t N>
    T Choice(const T (&table)[N]) {
        const uint8_t selector = U8();
        if (selector < N) return table[selector];
        T raw{};
        for (size_t i = 0; i < sizeof raw; ++i) {
            const uint8_t byte = U8();
            std::memcpy(reinterpret_cast<unsigned char*>(&raw) + i, &byte, 1);
        }
        return raw;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The mirror of ByteReader, for the seed writer.
class ByteWriter {
  public:
    ByteWriter& U8(uint8_t v) {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    ByteWriter& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    ByteWriter& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    ByteWriter& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    ByteWriter& Bytes(std::string_view bytes) {
        bytes_.append(bytes);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Prints what disagreed and stops the process, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "\n*** oracle: %s\n%s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Stops with `what` and a detail (any std::string expression, only evaluated when the check
// fails) unless `holds`.
#define ZRK_FUZZ_CHECK(holds, what, ...)                                 \
    do {                                                                 \
        if (!(holds)) ::zrk::fuzz::Fail(what, std::string{__VA_ARGS__}); \
    } while (false)

// The lines a run writes, collected through the platform seam; the seam is restored on exit.
class LineCapture {
  public:
    LineCapture() : saved_(TestSeam()) {
        TestSeam().captureLine = [](const char* line, void* self) {
            static_cast<LineCapture*>(self)->lines_.emplace_back(line);
        };
        TestSeam().captureContext = this;
    }
    LineCapture(const LineCapture&) = delete;
    LineCapture& operator=(const LineCapture&) = delete;
    ~LineCapture() {
        TestSeam().captureLine = saved_.captureLine.load();
        TestSeam().captureContext = saved_.captureContext.load();
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    PlatformSeam saved_;
    std::vector<std::string> lines_;
};

// Lines as one text for a failure report.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  [" + line.substr(0, 300) + "]\n";
    return text;
}

// A debug line as the log hands it over: cut after its first 4095 characters.
inline std::string AsLogged(std::string line) {
    if (line.size() > 4095) line.resize(4095);
    return line;
}

// A text as the library sees it: C text ends at its first zero byte.
inline std::string AsCText(const std::string& bytes) {
    return bytes.substr(0, std::min(bytes.size(), std::strlen(bytes.c_str())));
}

}  // namespace zrk::fuzz
