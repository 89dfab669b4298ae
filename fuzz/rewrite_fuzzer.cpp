// Fuzz target: declarations rewritten into the "extends" form and setter declarations formed from
// them, on arbitrary texts up to 64 KiB, against the statement in reference_rewrite.h.
//
// Input: one mode byte (bit 0 null declaration, bit 1 null class name, bit 2 also form the setter,
// bit 3 form a setter from the declaration itself, bits 4-5 the text copy that is refused: 0 none,
// 1 the first, 2 the second), the class name's length in one byte and its bytes, then the
// declaration as the rest. Each text ends at its first zero byte, as C text does.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_rewrite.h"
#include "host/memory.h"
#include "host/platform.h"
#include "registration/rewrite_declaration.h"

namespace {

using zrk::fuzz::ExpectedText;

constexpr const char kCopyRefused[] = "ZRK Debug: Warning: Failed to allocate memory for method declaration.";

// The reference, with the copy that the platform refuses: each text that passes its length check
// is copied once, counted from 1.
struct Model {
    int refusedCopy = 0;
    int copies = 0;
    std::vector<std::string> lines;

    std::optional<std::string> Take(ExpectedText expected) {
        lines.insert(lines.end(), expected.lines.begin(), expected.lines.end());
        if (!expected.text) return std::nullopt;
        if (++copies == refusedCopy) {
            lines.emplace_back(kCopyRefused);
            return std::nullopt;
        }
        return expected.text;
    }
};

std::optional<std::string> Taken(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    zrk::ReleaseText(text);
    return copy;
}

std::string Shown(const std::optional<std::string>& text) {
    return text ? "\"" + text->substr(0, 200) + "\"" : "null";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk::fuzz::ByteReader in(data, size);
    const uint8_t mode = in.U8();
    const std::string className = zrk::fuzz::AsCText(in.Bytes(in.U8()));
    const std::string declaration = zrk::fuzz::AsCText(in.Rest());

    const char* d = (mode & 1) != 0 ? nullptr : declaration.c_str();
    const char* c = (mode & 2) != 0 ? nullptr : className.c_str();
    std::optional<std::string_view> dView, cView;
    if (d != nullptr) dView = declaration;
    if (c != nullptr) cView = className;

    Model model;
    model.refusedCopy = (mode >> 4) & 3;
    std::optional<std::string> expectedFirst, expectedSecond;
    if ((mode & 8) != 0) {
        expectedFirst = model.Take(zrk::fuzz::ExpectedSetter(dView, cView));
    } else {
        expectedFirst = model.Take(zrk::fuzz::ExpectedRewrite(dView, cView));
        if ((mode & 4) != 0 && expectedFirst) {
            expectedSecond = model.Take(zrk::fuzz::ExpectedSetter(*expectedFirst, cView));
        }
    }
    for (std::string& line : model.lines) line = zrk::fuzz::AsLogged(line);

    zrk::PlatformSeam& seam = zrk::TestSeam();
    const int64_t textsBefore = seam.liveTexts;
    seam.failAllocationAt = model.refusedCopy == 0 ? 0 : seam.allocations + model.refusedCopy;
    std::optional<std::string> first, second;
    std::vector<std::string> lines;
    {
        zrk::fuzz::LineCapture capture;
        if ((mode & 8) != 0) {
            first = Taken(zrk::FormSetterDeclaration(d, c));
        } else {
            char* getter = zrk::RewriteAsExtensionMethod(d, c);
            if ((mode & 4) != 0 && getter != nullptr) second = Taken(zrk::FormSetterDeclaration(getter, c));
            first = Taken(getter);
        }
        lines = capture.lines();
    }
    seam.failAllocationAt = 0;

    ZRK_FUZZ_CHECK(first == expectedFirst, "first text", Shown(first) + " expected " + Shown(expectedFirst));
    ZRK_FUZZ_CHECK(second == expectedSecond, "setter text",
                   Shown(second) + " expected " + Shown(expectedSecond));
    ZRK_FUZZ_CHECK(lines == model.lines, "lines",
                   zrk::fuzz::Joined(lines) + "expected\n" + zrk::fuzz::Joined(model.lines));
    ZRK_FUZZ_CHECK(seam.liveTexts == textsBefore, "a text copy was not released");
    return 0;
}
