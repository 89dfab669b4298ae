// Fuzz target: host strings from arbitrary bytes, lengths, encodings and host versions, built by
// the library against the reference host, and the library's UTF-32 to UTF-16 conversion.
//
// For every build the oracle states, independently of the library, the string the host must end
// up holding (bytes and label, with the host's own conversion for UTF-16 and UTF-32), the lines in
// debug mode, the host calls, and the exception raised when the host throws while building. It
// also asks the host for every library reference still held or released twice, and the platform
// for blocks not released. With entry points withheld only the discipline is checked: no crash,
// nothing leaked or released twice, only the bridge's own lines.
//
// Input: operation, host version, flags, withheld entries, encoding, length mode, alignment,
// thrown exception, and the rest as the text (see the Input struct).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "bridge/host_string.h"
#include "fuzz/fuzz_support.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/platform.h"
#include "simhost/model/host.h"
#include "simhost/text/text_encoding.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::Encoding;
using zrkhost::model::StringValue;

// Read reduces a byte modulo kCount, so kCount stays last and the enumerators stay contiguous from
// 0. Reordering them changes what a stored input byte selects.
enum class Operation : uint8_t { kCString, kBuild, kBuildUTF16, kBuildUTF32, kConvertUTF32, kCount };

constexpr std::optional<double> kHostVersions[] = {
    std::nullopt, 0.0, 2011.99, 2012.0, 2012.5, 2012.99, 2013.0, 2019.02, 2023.03, 3000.0,
};

// Together these reach each branch of the switch in Model::Build: 0x0100 and 0x0C000100 are
// converted, 0x0600 and 0x08000100 keep their label, four others may be relabelled, and 7 and
// 0x0C000000 are reported as unknown.
constexpr Encoding kEncodings[] = {
    0x0000, 0x0100, 0x0201, 0x0500, 0x0600, 0xFFFF, 0x08000100, 0x0C000100, 7, 0x0C000000,
};

// The string entry points a host may lack, one bit each.
constexpr const char* kStringEntries[] = {
    "REALBuildString",  "REALBuildStringWithEncoding", "REALSetStringEncoding", "REALConvertString",
    "REALUnlockString",
};

// kNothing is 0 and means that no throw is armed. kInteger has no case of its own in Throw or
// Translated: it takes their default branches, which stand for an exception not derived from
// std::exception.
enum class Thrown : uint8_t {
    kNothing,
    kBadAlloc,
    kRangeError,
    kOutOfRange,
    kOverflowError,
    kUnderflowError,
    kBadCast,
    kLogicError,
    kInteger,
    kCount
};

struct Input {
    Operation operation = Operation::kCString;
    std::optional<double> hostVersion;
    bool debug = false;
    bool refuseBlock = false;
    bool nullData = false;
    bool throwEveryBuild = false;
    bool emptyDescription = false;
    bool missingRowClass = false;
    bool missingRuntimeException = false;
    std::set<std::string> withheld;
    Encoding encoding = 0;
    uint8_t lengthMode = 0;
    uint32_t lengthValue = 0;
    size_t alignment = 0;
    Thrown thrown = Thrown::kNothing;
    std::string text;
};

// The order of the reads is the input format. Adding, removing or moving one shifts the meaning of
// all the bytes after it, and with it of any saved input. The text comes last because it takes
// whatever remains.
Input Read(const uint8_t* data, size_t size) {
    zrk::fuzz::ByteReader in(data, size);
    Input input;
    input.operation = static_cast<Operation>(in.U8() % static_cast<uint8_t>(Operation::kCount));
    input.hostVersion = kHostVersions[in.U8() % std::size(kHostVersions)];
    const uint8_t flags = in.U8();
    input.debug = (flags & 0x01) != 0;
    input.refuseBlock = (flags & 0x02) != 0;
    input.nullData = (flags & 0x04) != 0;
    input.throwEveryBuild = (flags & 0x08) != 0;
    input.emptyDescription = (flags & 0x10) != 0;
    input.missingRowClass = (flags & 0x20) != 0;
    input.missingRuntimeException = (flags & 0x40) != 0;
    const uint8_t withheld = in.U8();
    // Bit i withholds entry i, so 0x05 withholds REALBuildString and REALSetStringEncoding. Bits
    // beyond the table are ignored.
    for (size_t i = 0; i < std::size(kStringEntries); ++i) {
        if ((withheld >> i) & 1) input.withheld.insert(kStringEntries[i]);
    }
    input.encoding = in.Choice(kEncodings);
    input.lengthMode = in.U8();
    input.lengthValue = in.U32();
    // Offsets 0 to 3 place the text at each position within a four-byte unit, so multi-byte units
    // are also read from addresses that are not multiples of their size.
    input.alignment = in.U8() % 4;
    input.thrown = static_cast<Thrown>(in.U8() % static_cast<uint8_t>(Thrown::kCount));
    input.text = in.Rest();
    return input;
}

// The count handed to the builder: the text's length, a shorter one, or counts the builder must
// refuse without reading (0, negative, beyond 32 bits' worth).
int64_t Count(const Input& input) {
    const auto length = static_cast<int64_t>(input.text.size());
    switch (input.lengthMode % 5) {
        case 0:
            return length;
        case 1:
            // The modulus is length + 1 so that the full length can come up too: with 10 bytes of
            // text, a value of 25 gives 25 % 11 = 3 and a value of 21 gives 10.
            return length == 0 ? 0 : input.lengthValue % (length + 1);
        case 2:
            return 0;
        case 3:
            // Runs from -1 down to -4294967296, so some negative counts would look small or
            // positive if cut to 32 bits.
            return -1 - static_cast<int64_t>(input.lengthValue);
        default:
            // Starts at 0x80000000, one above the largest count Model accepts. With a value of 5
            // the low 32 bits are 0x80000005. The text is far shorter than such a count, so a
            // build that did not refuse it would read past the buffer.
            return 0x80000000LL + input.lengthValue;
    }
}

// What the library must do, stated on std::string.
struct Expectation {
    // Empty means that the library must return nil, which differs from a string of zero bytes.
    std::optional<StringValue> result;
    std::vector<std::string> lines;
    std::vector<std::string> calls;  // entry names in order
    bool built = false;              // a host build was reached (where a throw would happen)
};

std::string Prefixed(const std::string& text) {
    return "ZRK Debug: " + text;
}

// Reads four bytes at a time, lowest byte first, without regard to alignment. One to three bytes
// left over at the end are dropped, so 10 bytes give two code points.
std::vector<uint16_t> ReferenceUTF16(const std::string& bytes) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t c = static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 3])) << 24;
        // Values past 0x10FFFF become one replacement unit, so an invalid value still yields
        // output here, unlike the surrogate range below.
        if (c >= 0x110000) {
            units.push_back(0xFFFD);
        } else if (c >= 0x10000) {
            // Splits the 20 bits left after subtracting 0x10000 into two halves of ten. For
            // 0x1F600 that leaves 0xF600: the high part 0x3D gives 0xD83D, the low part 0x200
            // gives 0xDE00.
            units.push_back(static_cast<uint16_t>(0xD800 | ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 | ((c - 0x10000) & 0x3FF)));
        } else if (c < 0xD800 || c > 0xDFFF) {
            // Code points from 0xD800 to 0xDFFF match no branch and add nothing, so the result can
            // hold fewer units than there were code points.
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    return units;
}

// Predicts one library call. The public methods mirror the library's entry points and gather
// lines, calls and the built flag in e_, which is not reset between calls, so each prediction
// needs a new Model.
class Model {
  public:
    // Keeps a reference to the input, which must outlive the model. A missing version counts as
    // 0.0 and so takes the paths for older hosts.
    Model(const Input& input) : input_(input), version_(input.hostVersion.value_or(0.0)) {}

    Expectation CString(const std::string* text) {
        // Both encoding warnings precede the null check, so a null text still yields them in debug
        // mode. They do not stop the build, which goes on to convert the text.
        if (input_.debug && input_.encoding == 0x0100) {
            e_.lines.push_back(Prefixed("Error: kREALTextEncodingUTF16 not useful for CString2RB!"));
        }
        if (input_.debug && input_.encoding == 0x0C000100) {
            e_.lines.push_back(Prefixed("Error: kREALTextEncodingUTF32 not useful for CString2RB!"));
        }
        if (text == nullptr) return e_;
        const std::string c = zrk::fuzz::AsCText(*text);
        // Only the label 0x0600 is checked, and the text is still built under it. The line quotes
        // the text as cut at its first zero byte.
        if (input_.debug && input_.encoding == 0x0600 && !IsAscii(c)) {
            e_.lines.push_back(Prefixed("Error: text is not ascii " + c));
        }
        // An empty C string is passed on as null, so the expected result is nil, with no host call
        // and no line.
        e_.result = Build(c.empty() ? nullptr : &c, static_cast<int64_t>(c.size()));
        return e_;
    }

    Expectation Unicode(const std::string* data, int64_t count) {
        e_.result = Build(data, count);
        return e_;
    }

    // Goes straight to the conversion, without the checks in Build: a count of 0 still builds a
    // string, and an odd byte count is handed over as it is.
    Expectation UTF16(const std::string& data, uint32_t count) {
        e_.result = FromUTF16(data.substr(0, count));
        return e_;
    }

    Expectation UTF32(const std::string* data, int64_t count) {
        // Refused counts give nil without a line, even in debug mode, whereas Build reports one
        // that is too big. Null with a count of 0 is not refused and continues as empty text.
        if (count < 0 || count > 0x7FFFFFFF || (data == nullptr && count != 0)) return e_;
        e_.result = FromUTF32(data == nullptr ? std::string() : data->substr(0, static_cast<size_t>(count)));
        return e_;
    }

  private:
    static bool IsAscii(const std::string& bytes) {
        for (char b : bytes) {
            if (static_cast<unsigned char>(b) > 0x7F) return false;
        }
        return true;
    }

    std::optional<StringValue> Build(const std::string* data, int64_t count) {
        // This test comes before the size test, so null data gives nil silently even when the
        // count is too big.
        if (data == nullptr || count <= 0) return std::nullopt;
        if (count > 0x7FFFFFFF) {
            if (input_.debug) e_.lines.push_back(Prefixed("Count too big for REALBuildUnicodeString."));
            return std::nullopt;
        }
        const std::string bytes = data->substr(0, static_cast<size_t>(count));
        Encoding encoding = input_.encoding;
        // The two converted encodings return early because their results are always labelled
        // UTF-8. The others keep the bytes unchanged and differ only in the label.
        switch (encoding) {
            case 0x0100:
                return FromUTF16(bytes);
            case 0x0C000100:
                return FromUTF32(bytes);
            case 0x0000:
            case 0x0201:
            case 0x0500:
            case 0xFFFF:
                // Pure ASCII text is relabelled 0x0600: "abc" passed as 0x0201 must come back as
                // 0x0600, while one byte above 0x7F keeps 0x0201.
                if (IsAscii(bytes)) encoding = 0x0600;
                break;
            case 0x0600:
            case 0x08000100:
                break;
            default:
                // An unknown encoding is reported but not refused: the text is still built and
                // carries the unknown value as its label.
                if (input_.debug) {
                    e_.lines.push_back(
                        Prefixed("Unknown encoding in REALBuildUnicodeString " + std::to_string(encoding)));
                }
        }
        // Set only once the refusals are past. The entry point relies on it to know whether an
        // armed throw could have happened.
        e_.built = true;
        // From 2012.0 on, the label goes in with the bytes in a single call. Older hosts build
        // first and set the label in a second call, so the order of the names matters.
        if (version_ >= 2012.0) {
            e_.calls = {"REALBuildStringWithEncoding"};
        } else {
            e_.calls = {"REALBuildString", "REALSetStringEncoding"};
        }
        return StringValue{bytes, encoding};
    }

    std::optional<StringValue> FromUTF16(const std::string& bytes) {
        e_.built = true;
        if (version_ >= 2012.0) {
            // The final unlock releases the intermediate UTF-16 string once the converted one
            // exists. The caller's release of the result is a separate call, added by the entry
            // point.
            e_.calls.insert(e_.calls.end(),
                            {"REALBuildStringWithEncoding", "REALConvertString", "REALUnlockString"});
        } else {
            e_.calls.insert(e_.calls.end(), {"REALBuildString", "REALSetStringEncoding", "REALConvertString",
                                             "REALUnlockString"});
        }
        return StringValue{
            zrkhost::text::ConvertText(bytes, zrkhost::text::kEncodingUTF16, zrkhost::text::kEncodingUTF8),
            zrkhost::text::kEncodingUTF8};
    }

    std::optional<StringValue> FromUTF32(const std::string& bytes) {
        // From 2013.0 on, the host converts UTF-32 itself, so no block is needed and a refused
        // allocation has no effect on this path.
        if (version_ >= 2013.0) {
            e_.built = true;
            e_.calls = {"REALBuildStringWithEncoding", "REALConvertString", "REALUnlockString"};
            return StringValue{zrkhost::text::ConvertText(bytes, zrkhost::text::kEncodingUTF32,
                                                          zrkhost::text::kEncodingUTF8),
                               zrkhost::text::kEncodingUTF8};
        }
        // Reaching the limit exactly already needs a block. When it is refused, no host build
        // happens and built stays false, so an armed throw is not expected either.
        if (bytes.size() / 4 >= zrk::kUtf32StackCodePoints && input_.refuseBlock) {
            if (input_.debug) e_.lines.push_back(Prefixed("Out of memory in REALBuildUnicodeStringUTF32."));
            return std::nullopt;
        }
        // Older hosts get the text as UTF-16, so the result follows ReferenceUTF16 for surrogates
        // and values out of range. The string takes a byte count, hence two per unit.
        const std::vector<uint16_t> units = ReferenceUTF16(bytes);
        return FromUTF16(std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2));
    }

    const Input& input_;
    double version_;
    Expectation e_;
};

// The native exception the host throws while building, and the host exception it must become.
struct Translation {
    std::string className;
    std::string message;
    // Set only for an exception that is not a std::exception, and expected only in debug mode.
    std::optional<std::string> line;
};

// Used by both Throw and Translated, so that the message expected matches the text thrown.
constexpr const char kDescription[] = "host ran dry";

// Must not be called with kNothing, which would reach the default and throw an int. std::bad_alloc
// and std::bad_cast take no text, so emptyDescription does not affect them.
[[noreturn]] void Throw(Thrown thrown, bool emptyDescription) {
    const char* description = emptyDescription ? "" : kDescription;
    switch (thrown) {
        case Thrown::kBadAlloc:
            throw std::bad_alloc();
        case Thrown::kRangeError:
            throw std::range_error(description);
        case Thrown::kOutOfRange:
            throw std::out_of_range(description);
        case Thrown::kOverflowError:
            throw std::overflow_error(description);
        case Thrown::kUnderflowError:
            throw std::underflow_error(description);
        case Thrown::kBadCast:
            throw std::bad_cast();
        case Thrown::kLogicError:
            throw std::logic_error(description);
        default:
            throw 42;
    }
}

Translation Translated(const Input& input) {
    // Forms "C++ reports range error: host ran dry" when there is a description, and "C++ reports
    // range error." when it is empty.
    auto text = [&](const char* prefix, const std::string& description) {
        return std::string(prefix) + (description.empty() ? "." : ": " + description);
    };
    const std::string description = input.emptyDescription ? "" : kDescription;
    switch (input.thrown) {
        case Thrown::kBadAlloc:
            // Asks the standard library for its own what() text, since that wording differs
            // between implementations.
            return {"OutOfMemoryException", text("Failed to allocate memory", std::bad_alloc().what()), {}};
        case Thrown::kRangeError:
        case Thrown::kOutOfRange:
            // std::out_of_range derives from std::logic_error yet belongs to this row, so the
            // library has to recognise it before the general case.
            return {"OutOfBoundsException", text("C++ reports range error", description), {}};
        case Thrown::kOverflowError:
            return {"OutOfBoundsException", text("C++ reports overflow error", description), {}};
        case Thrown::kUnderflowError:
            return {"OutOfBoundsException", text("C++ reports underflow error", description), {}};
        case Thrown::kBadCast:
            return {"IllegalCastException", text("C++ Illegal Cast Exception", std::bad_cast().what()), {}};
        case Thrown::kLogicError:
            return {"RuntimeException", text("C++ Exception", description), {}};
        default:
            return {"RuntimeException", "Sorry, but there was an unnamed C++ Exception.",
                    Prefixed("Unnamed C++ Exception.")};
    }
}

std::string Shown(const std::optional<StringValue>& value) {
    if (!value) return "nil";
    // Shows at most 120 bytes but the full size, so two strings that differ only further on can
    // look alike except for their size.
    return "\"" + value->bytes.substr(0, 120) + "\" (" + std::to_string(value->bytes.size()) +
           " bytes) label " + (value->encoding ? std::to_string(*value->encoding) : "none");
}

// The bridge's own lines: anything else in a run is a fault.
bool IsBridgeLine(const std::string& line) {
    static const char* const kFixed[] = {
        "ZRK Debug: Error: kREALTextEncodingUTF16 not useful for CString2RB!",
        "ZRK Debug: Error: kREALTextEncodingUTF32 not useful for CString2RB!",
        "ZRK Debug: Count too big for REALBuildUnicodeString.",
        "ZRK Debug: Out of memory in REALBuildUnicodeStringUTF16.",
        "ZRK Debug: Out of memory in REALBuildUnicodeStringUTF32.",
        "ZRK Debug: Unnamed C++ Exception.",
    };
    for (const char* fixed : kFixed) {
        if (line == fixed) return true;
    }
    // These two messages end in text or a number taken from the input, so only their beginning can
    // be compared.
    return line.rfind("ZRK Debug: Error: text is not ascii ", 0) == 0 ||
           line.rfind("ZRK Debug: Unknown encoding in REALBuildUnicodeString ", 0) == 0;
}

void ConvertUTF32(const Input& input) {
    // Heap buffers of the exact sizes, so that a read or write one unit too far shows.
    const size_t count = input.text.size() / 4;
    std::vector<unsigned char> source(input.alignment + count * 4);
    // With no code points and no offset the vector is empty and its data() may be null, which
    // memcpy must not receive even for zero bytes.
    if (count != 0) std::memcpy(source.data() + input.alignment, input.text.data(), count * 4);
    // One code point gives at most two units, plus the end unit: 3 code points need room for 7.
    // The nonzero fill makes a missing end unit visible in the last check.
    std::vector<uint16_t> units(2 * count + 1, 0xAAAA);
    const size_t written = zrk::UTF32ToUTF16(source.data() + input.alignment, count, units.data());
    const std::vector<uint16_t> expected = ReferenceUTF16(input.text);
    ZRK_FUZZ_CHECK(written == expected.size(), "UTF32ToUTF16 count",
                   std::to_string(written) + " expected " + std::to_string(expected.size()));
    // Comes after the count check, which ensures that both sides hold the same number of units.
    ZRK_FUZZ_CHECK(std::equal(expected.begin(), expected.end(), units.begin()), "UTF32ToUTF16 units");
    ZRK_FUZZ_CHECK(units[written] == 0, "UTF32ToUTF16 end unit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input input = Read(data, size);
    // The conversion uses no host, so this operation returns before a fixture is built.
    if (input.operation == Operation::kConvertUTF32) {
        ConvertUTF32(input);
        return 0;
    }

    // A throwing host only where the library catches: REALBuildUnicodeString and CString2RB.
    const bool throws = input.thrown != Thrown::kNothing &&
                        (input.operation == Operation::kCString || input.operation == Operation::kBuild);
    zrkhost::model::Settings settings;
    settings.hostVersion = input.hostVersion;
    settings.debug = input.debug;
    settings.withheld = input.withheld;
    const Translation translation = Translated(input);
    // For a std::logic_error or an unnamed exception the row's class is RuntimeException itself,
    // so this flag alone already removes the fallback as well.
    if (input.missingRowClass) settings.missingClasses.insert(translation.className);
    if (input.missingRuntimeException) settings.missingClasses.insert("RuntimeException");
    int builds = 0;
    if (throws) {
        settings.onBuildString = [&] {
            // By default only the first build throws, so the library can still build the message
            // of the host exception. With throwEveryBuild that second build fails too.
            if (builds++ == 0 || input.throwEveryBuild) Throw(input.thrown, input.emptyDescription);
        };
    }

    zrk::testing::InProcessHost fixture(settings);
    zrkhost::model::Host& host = fixture.host();
    zrk::PlatformSeam& seam = zrk::TestSeam();
    const int64_t blocksBefore = seam.liveBlocks;
    // The seam counts allocations across runs, so the refused one is given relative to the current
    // count: after 7 allocations, number 8 fails. 0 refuses none. Setting it after the fixture
    // keeps the host's start-up from using up the refusal.
    seam.failAllocationAt = input.refuseBlock ? seam.allocations + 1 : 0;

    // The text in a buffer of exactly its size, at the chosen alignment; a zero byte after it for
    // CString2RB, which reads up to one.
    std::vector<char> buffer(input.alignment + input.text.size() + 1, '\0');
    std::memcpy(buffer.data() + input.alignment, input.text.data(), input.text.size());
    const char* text = input.nullData ? nullptr : buffer.data() + input.alignment;
    // Must be null exactly when text is, or the model and the library would be given different
    // inputs.
    const std::string* textModel = input.nullData ? nullptr : &input.text;
    const int64_t count = Count(input);

    Model model(input);
    Expectation expected;
    zrk::HostString result = nullptr;
    switch (input.operation) {
        case Operation::kCString:
            expected = model.CString(textModel);
            result = zrk::CString2RB(text, input.encoding);
            break;
        case Operation::kBuild:
            expected = model.Unicode(textModel, count);
            result = zrk::REALBuildUnicodeString(text, count, input.encoding);
            break;
        case Operation::kBuildUTF16: {
            // The count is handed to the host unchecked, so it stays within the text here.
            const auto units = static_cast<uint32_t>(
                count < 0 || count > static_cast<int64_t>(input.text.size()) ? input.text.size()
                                                                             : static_cast<size_t>(count));
            // Leaves both the expectation and the result empty, so the checks below then require
            // that no host call was made.
            if (text == nullptr) break;  // the caller's fault with a count, not the library's
            expected = model.UTF16(input.text, units);
            result = zrk::REALBuildUnicodeStringUTF16(text, units);
            break;
        }
        case Operation::kBuildUTF32:
            expected = model.UTF32(textModel, count);
            result = zrk::REALBuildUnicodeStringUTF32(text, count);
            break;
        default:
            break;
    }
    // Cleared at once because the seam outlives this run: a refusal that was not used up would
    // otherwise hit a later allocation.
    seam.failAllocationAt = 0;
    ZRK_FUZZ_CHECK(seam.liveBlocks == blocksBefore, "a conversion block was not released");

    const zrkhost::model::StringInfo* info = result != nullptr ? host.FindString(result) : nullptr;
    ZRK_FUZZ_CHECK(result == nullptr || info != nullptr, "the result is not a host string");
    ZRK_FUZZ_CHECK(info == nullptr || info->libraryReferences == 1,
                   "the result is not owned by the caller once");
    // The value and the debug lines are copied before the result is released, since the host's
    // record may not survive the last reference.
    const std::optional<StringValue> got = info != nullptr ? std::optional(info->value) : std::nullopt;
    const std::vector<std::string> lines = host.debugLines();
    if (result != nullptr) zrk::REALUnlockString(result);

    for (const std::string& line : lines)
        ZRK_FUZZ_CHECK(IsBridgeLine(line), "a line of no bridge message", line);
    const bool unlockWithheld = input.withheld.contains("REALUnlockString");
    std::vector<std::string> referenceFaults = host.referenceFaults();
    // Without REALUnlockString the library cannot give references back, so those still held are no
    // fault in that case.
    if (!unlockWithheld) {
        ZRK_FUZZ_CHECK(referenceFaults.empty(), "references", zrk::fuzz::Joined(referenceFaults));
    }
    // The model assumes that all the entries are present, so its result, lines and calls are
    // compared only when nothing is withheld.
    if (!input.withheld.empty()) {
        host.EndScenario();
        return 0;
    }

    std::vector<std::string> expectedLines = expected.lines;
    for (std::string& line : expectedLines) line = zrk::fuzz::AsLogged(line);
    // An armed throw counts only if a build was reached. Null text or a count of 0 never gets that
    // far and is checked in the other branch as an ordinary nil result.
    if (throws && expected.built) {
        // The first build throws: nothing is built and one host exception is raised instead.
        ZRK_FUZZ_CHECK(got == std::nullopt, "a string despite the throw", Shown(got));
        // Added last because warnings such as the one for an unknown encoding are written before
        // the build that throws.
        if (translation.line && input.debug) expectedLines.push_back(*translation.line);
        std::vector<zrkhost::model::RaisedException> raised = host.raised();
        // The row's class, else "RuntimeException", else nothing at all.
        auto known = [&](const std::string& name) { return !settings.missingClasses.contains(name); };
        // For a range error with OutOfBoundsException missing, RuntimeException is expected; with
        // both missing, nothing is raised and the count must be 0.
        const std::optional<std::string> className =
            known(translation.className) ? std::optional(translation.className)
            : known("RuntimeException")  ? std::optional<std::string>("RuntimeException")
                                         : std::nullopt;
        ZRK_FUZZ_CHECK(raised.size() == (className ? 1u : 0u), "raised count", std::to_string(raised.size()));
        if (className) {
            ZRK_FUZZ_CHECK(raised[0].className == *className, "raised class", raised[0].className);
            ZRK_FUZZ_CHECK(raised[0].errorNumber == 0, "ErrorNumber");
            // When every build throws, the message string cannot be built either, so the exception
            // is expected to arrive with a nil message.
            const std::optional<StringValue> message =
                input.throwEveryBuild
                    ? std::nullopt
                    : std::optional(StringValue{translation.message, zrkhost::text::kEncodingUTF8});
            ZRK_FUZZ_CHECK(raised[0].message == message, "Message",
                           Shown(raised[0].message) + " expected " + Shown(message));
        }
    } else {
        ZRK_FUZZ_CHECK(got == expected.result, "result", Shown(got) + " expected " + Shown(expected.result));
        ZRK_FUZZ_CHECK(host.raised().empty(), "raised without a throw");
        std::vector<std::string> calls;
        for (const zrkhost::model::Call& call : host.calls()) calls.push_back(call.entry);
        // The calls are read after the result was released, so the expected list needs that unlock
        // as its last entry.
        if (result != nullptr) expected.calls.push_back("REALUnlockString");  // the release above
        ZRK_FUZZ_CHECK(calls == expected.calls, "host calls",
                       zrk::fuzz::Joined(calls) + "expected\n" + zrk::fuzz::Joined(expected.calls));
    }
    ZRK_FUZZ_CHECK(lines == expectedLines, "lines",
                   zrk::fuzz::Joined(lines) + "expected\n" + zrk::fuzz::Joined(expectedLines));
    // Ends the scenario only after the result was released and the calls and exceptions were read.
    const std::vector<std::string>& faults = host.EndScenario();
    ZRK_FUZZ_CHECK(faults.empty(), "host faults", zrk::fuzz::Joined(faults));
    return 0;
}
