// fuzz_seeds: writes the seed corpora of the three fuzz targets from the library's own tables and
// the cases of the unit tests, in the input formats of the targets.
//
//   fuzz_seeds <corpus directory>   writes <dir>/registration, <dir>/rewrite, <dir>/strings
//
// The committed corpus in fuzz/corpus was made with it; run it again when the tables change.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_codec.h"
#include "tests/registration/class_under_test.h"

namespace {

namespace fs = std::filesystem;
using zrk::ClassDefinition;
using zrk::fuzz::ByteWriter;
using zrk::fuzz::RecordEncoder;
using zrk::fuzz::RecordKind;

// Each corpus is one directory of files, one seed per file. Names have to be unique within a
// corpus: a repeated name replaces the earlier file, yet written() still counts both.
class Corpus {
  public:
    // create_directories makes missing parents and accepts a directory that is already there, so a
    // second run works in place. Seeds whose names are no longer written stay behind, as nothing
    // is deleted.
    Corpus(const fs::path& root, const char* target) : dir_(root / target) { fs::create_directories(dir_); }

    // The input holds raw bytes, so the stream is binary to keep newline bytes unchanged, and
    // truncating keeps the tail of a longer older seed from surviving under the same name.
    void Write(const std::string& name, const ByteWriter& input) {
        std::ofstream file(dir_ / name, std::ios::binary | std::ios::trunc);
        file.write(input.bytes().data(), static_cast<std::streamsize>(input.bytes().size()));
        ++written_;
    }
    int written() const { return written_; }

  private:
    fs::path dir_;
    int written_ = 0;
};

// Indexes into the registration target's host-version table.
struct Version {
    uint8_t index;
    const char* name;
};
// The index goes into the input byte and has to follow the target's table, while the name only
// ends up in the file name. A wrong pair would still produce a seed, under a misleading label.
constexpr Version kRegistrationVersions[] = {
    {0, "none"}, {3, "2012.99"}, {4, "2013.0"}, {6, "2019.02"}, {11, "2023.03"}, {13, "3000.0"},
};

struct TableRecord {
    const ClassDefinition* record;
    RecordKind kind;
    const char* name;
};

// The order matters: the startup seeds take the first four entries, so a new table belongs after
// them unless it is meant to join the start-up. The rewrite seeds walk the whole array.
const TableRecord kTables[] = {
    {&zrk::gNSApplicationClass, RecordKind::kClass, "NSApplicationZRK"},
    {&zrk::gNSServiceProviderClass, RecordKind::kClass, "NSServiceProviderZRK"},
    {&zrk::gNSDockTileClass, RecordKind::kClass, "NSDockTileZRK"},
    {&zrk::gApplicationExtension, RecordKind::kExtension, "Application"},
    {&zrk::gConsoleApplicationExtension, RecordKind::kExtension, "ConsoleApplication"},
    {&zrk::gDesktopApplicationExtension, RecordKind::kExtension, "DesktopApplication"},
};

// Header of a registration input: version, part name "NSApplication", debug off, nothing refused.
ByteWriter RegistrationHeader(uint8_t version, uint8_t records, uint8_t refused = 0) {
    ByteWriter out;
    // The record count is stored less one, so 1 record is written as 0 and 4 as 3. Passing 0
    // records would wrap to 255. For example, version 4 with one record and refusal 2 gives the
    // bytes 4, 0, 0, 2, 0.
    out.U8(version).U8(0).U8(0).U8(refused).U8(static_cast<uint8_t>(records - 1));
    return out;
}

void WriteRegistrationSeeds(Corpus& corpus) {
    // Each table alone on every host version, and the whole start-up in one input.
    for (const Version& v : kRegistrationVersions) {
        // Six versions by six tables make 36 files.
        for (const TableRecord& t : kTables) {
            ByteWriter out = RegistrationHeader(v.index, 1);
            RecordEncoder(out).Class(*t.record, t.kind);
            corpus.Write(std::string("table-") + t.name + "-" + v.name, out);
        }
    }
    for (const Version& v : kRegistrationVersions) {
        ByteWriter out = RegistrationHeader(v.index, 4);
        // The loop bound has to equal the 4 given to the header, since the header states how many
        // records follow.
        for (int i = 0; i < 4; ++i) RecordEncoder(out).Class(*kTables[i].record, kTables[i].kind);
        corpus.Write(std::string("startup-") + v.name, out);
    }
    // The emulation with each of its allocations refused in turn.
    for (uint8_t refused = 1; refused <= 4; ++refused) {
        ByteWriter out = RegistrationHeader(4, 1, refused);
        RecordEncoder(out).Class(zrk::gApplicationExtension, RecordKind::kExtension);
        corpus.Write("emulation-refused-" + std::to_string(refused), out);
    }

    // The records of the unit tests, whole and with one fault each.
    auto one = [&](const std::string& name, const ClassDefinition& record, RecordKind kind,
                   uint8_t version = 11) {
        // The record is encoded at the moment of the call, so a block below can write a seed,
        // change the same fixture and write the next. The default version index 11 is the one
        // named 2023.03 above.
        ByteWriter out = RegistrationHeader(version, 1);
        RecordEncoder(out).Class(record, kind);
        corpus.Write(name, out);
    };
    {
        zrk::testing::ClassUnderTest c;
        one("unit-class", c.record, RecordKind::kClass);
        c.record.version = 14;
        c.record.forSystemUse = 1;
        c.record.superName = "NSImageZRK";
        c.record.dataSize = 8;
        one("unit-class-header-faults", c.record, RecordKind::kClass);
    }
    {
        zrk::testing::ClassUnderTest c;
        c.properties[0].type = "Double";
        // Each push_back copies an element that has already been edited. Starting from one
        // property, the result is a Double at its original offset, an Integer at 6 and an Integer
        // at 16.
        c.properties.push_back(c.properties[0]);
        c.properties[1].type = "Integer";
        c.properties[1].offset = 6;
        c.properties.push_back(c.properties[1]);
        c.properties[2].offset = 16;
        // Growing a vector may move its storage and changes its size, so Bind comes after the last
        // push_back and before encoding. Blocks that only overwrite existing elements do without
        // it.
        c.Bind();
        one("unit-class-accessors", c.record, RecordKind::kClass);
    }
    {
        zrk::testing::ClassUnderTest c;
        // resize sets the total, so there are 1001 methods and 1000 constants in all, the added
        // ones being copies of the first.
        c.methods.resize(1001, c.methods[0]);
        c.constants.resize(1000, c.constants[0]);
        c.Bind();
        one("unit-class-counts", c.record, RecordKind::kClass);
        // Only the pointers are cleared, after the seed above has been written. The counts are
        // left alone, which gives a record that announces entries but has no array for them.
        c.record.methods = nullptr;
        c.record.constants = nullptr;
        one("unit-class-null-arrays", c.record, RecordKind::kClass);
    }
    {
        zrk::testing::ClassUnderTest c;
        c.methods[0].flags = 0x4;
        c.methods[0].declaration = nullptr;
        c.methods[0].function = {};
        c.attributes[0].name = nullptr;
        c.attributes[0].value = nullptr;
        c.delegates[0].flags = 0;
        c.record.flags = 0x400;
        // Version index 6 is the entry named 2019.02, which is where the seed's name comes from.
        one("unit-class-members-2019", c.record, RecordKind::kClass, 6);
    }
    {
        zrk::testing::ExtensionUnderTest e;
        // The same record goes to two neighbouring versions, index 4 (2013.0) and index 3
        // (2012.99), so the pair differs in the header's version byte alone.
        one("unit-extension-emulated", e.record, RecordKind::kExtension, 4);
        one("unit-extension-direct", e.record, RecordKind::kExtension, 3);
        e.record.name = "window";
        e.record.dataSize = 8;
        e.record.superName = "Control";
        one("unit-extension-faults", e.record, RecordKind::kExtension, 4);
    }
    {
        zrk::testing::ModuleUnderTest m;
        ByteWriter out = RegistrationHeader(11, 1);
        RecordEncoder(out).Module(m.record);
        corpus.Write("unit-module", out);
        m.record.flags = 0;
        m.record.version = 7;
        // A fresh writer is needed because the first one still holds the whole previous seed, and
        // encoding into it would append a second record behind a header that announces one.
        ByteWriter faulty = RegistrationHeader(11, 1);
        RecordEncoder(faulty).Module(m.record);
        corpus.Write("unit-module-faults", faulty);
    }
}

// Rewrite input: mode, class name, declaration.
ByteWriter RewriteInput(uint8_t mode, const std::string& className, const std::string& declaration) {
    ByteWriter out;
    // The name's length has one byte, so a name over 255 bytes would be cut short by the reader
    // and its remainder taken as declaration. The declaration needs no length because it is the
    // rest. Mode 4, "Window" and "f" give 4, 6, the six letters and "f".
    out.U8(mode).U8(static_cast<uint8_t>(className.size())).Bytes(className).Bytes(declaration);
    return out;
}

void WriteRewriteSeeds(Corpus& corpus) {
    // Names are running numbers in the order of the calls, so a case inserted in the middle
    // renames all that follow; appending keeps the committed names stable.
    int n = 0;
    auto write = [&](uint8_t mode, const std::string& className, const std::string& declaration) {
        corpus.Write("case-" + std::to_string(n++), RewriteInput(mode, className, declaration));
    };
    // Every method declaration of the tables, as the getter and, for pairs, with its setter.
    for (const TableRecord& t : kTables) {
        const ClassDefinition& c = *t.record;
        for (uint64_t i = 0; i < c.methodCount; ++i) {
            const zrk::MethodDefinition& m = c.methods[i];
            // Mode 4 has the target form the setter from the rewritten getter, so it is used just
            // for methods that have one. The declaration becomes a std::string here and must not
            // be null.
            write(m.setter.IsNull() ? 0 : 4, "Application", m.declaration);
        }
        for (uint64_t i = 0; i < c.sharedMethodCount; ++i)
            write(0, "ConsoleApplication", c.sharedMethods[i].declaration);
    }
    // The cases of the unit tests: the three openings, empty lists, missing texts, setters formed
    // directly, and the lengths around the buffer's limits.
    const char* const declarations[] = {"count as Integer",
                                        " count",
                                        "Resize(w as Integer, h as Integer)",
                                        "f(a as Integer",
                                        "Refresh()",
                                        "Refresh(  )",
                                        "count() as Integer",
                                        "Refresh",
                                        "percent%s%n as String",
                                        "a)b)c",
                                        ""};
    for (const char* d : declarations) {
        // Modes 0, 4 and 8 are the rewrite alone, the rewrite followed by its setter, and a setter
        // formed straight from the declaration. With 11 declarations this gives 33 seeds.
        write(0, "Window", d);
        write(4, "Window", d);
        write(8, "Window", d);
    }
    write(1, "Window", "ignored");
    write(2, "", "go");
    write(0x10, "Window", "count as Integer");
    // 0x24 is bit 2 plus the value 2 in bits 4-5: the getter's copy succeeds and the setter's is
    // refused. The 0x10 before it refuses the first copy.
    write(0x24, "Window", "count as Integer");
    for (size_t length : {976, 977, 998, 999, 1000, 5000, 65000}) {
        write(0, "Window", std::string(length, 'a'));
        // "f as " has 5 characters and "f(" with ")" has 3, so subtracting them makes all three
        // declarations exactly the given length.
        write(4, "Window", "f as " + std::string(length - 5, 'T'));
        write(0, "Window", "f(" + std::string(length - 3, 'a') + ")");
    }
}

// Strings input: operation, version, flags, withheld, encoding selector, length mode and value,
// alignment, thrown, text.
ByteWriter StringsInput(uint8_t operation, uint8_t version, uint8_t flags, uint8_t encoding,
                        const std::string& text, uint8_t thrown = 0, uint8_t lengthMode = 0) {
    // The order has to match Read in the strings target. Twelve bytes come before the text;
    // nothing is withheld, the length value is 0, and alignment 1 puts the text one byte off the
    // start of its buffer.
    ByteWriter out;
    out.U8(operation)
        .U8(version)
        .U8(flags)
        .U8(0)
        .U8(encoding)
        .U8(lengthMode)
        .U32(0)
        .U8(1)
        .U8(thrown)
        .Bytes(text);
    return out;
}

std::string Utf32(const std::vector<uint32_t>& codePoints) {
    // Values are written unchecked, four bytes each, so surrogates and numbers beyond the Unicode
    // range pass through as the cases below need.
    ByteWriter out;
    for (uint32_t c : codePoints) out.U32(c);
    return out.bytes();
}

void WriteStringsSeeds(Corpus& corpus) {
    int n = 0;
    auto write = [&](const ByteWriter& input) { corpus.Write("case-" + std::to_string(n++), input); };
    // Versions: 1 = 0.0, 2 = 2011.99, 3 = 2012.0, 4 = 2012.5, 6 = 2013.0, 8 = 2023.03.
    const uint8_t versions[] = {1, 2, 3, 4, 6, 8};
    // The explicit length keeps the zero byte inside the last text. CString2RB stops at it and
    // sees "x", while REALBuildUnicodeString gets all three bytes.
    const std::string texts[] = {"abc", "abc\xE9", "caf\xC3\xA9", "", std::string("x\0y", 3)};
    for (uint8_t version : versions) {
        for (uint8_t encoding = 0; encoding < 10; ++encoding) {
            for (const std::string& text : texts) {
                write(StringsInput(0, version, 1, encoding, text));  // CString2RB in debug mode
                write(StringsInput(1, version, 0, encoding, text));  // REALBuildUnicodeString
            }
        }
    }
    // One value for each branch of the conversion: a plain unit, a pair, one past the range, both
    // ends of the surrogates, and the largest single unit. The expected UTF-16 is 0041 D83D DE00
    // FFFD FFFF.
    const std::string utf32 = Utf32({0x41, 0x1F600, 0x110000, 0xD800, 0xDFFF, 0xFFFF});
    const std::string stack = Utf32(std::vector<uint32_t>(199, 0x1F600));
    // One code point more than the text above. The two names hold while kUtf32StackCodePoints is
    // 200; if it changes, these counts have to follow so that both sides of the limit stay
    // covered.
    const std::string heap = Utf32(std::vector<uint32_t>(200, 0x1F600));
    for (uint8_t version : versions) {
        write(StringsInput(1, version, 1, 7, utf32));
        // The three extra bytes make 27, which is six whole code points and an incomplete one.
        write(StringsInput(1, version, 1, 7, utf32 + "abc"));
        write(StringsInput(1, version, 1, 7, "abc"));
        write(StringsInput(1, version, 1, 7, stack));
        write(StringsInput(1, version, 1, 7, heap));
        write(StringsInput(1, version, 3, 7, heap));  // the block refused
        write(StringsInput(3, version, 0, 0, utf32));
        write(StringsInput(2, version, 0, 0, std::string("a\0b\0", 4)));
    }
    // Counts refused without reading, and every native exception while building.
    write(StringsInput(1, 8, 1, 6, "abc", 0, 3));
    // With the length value 0, mode 3 above gives the count -1 and mode 4 here gives 0x80000000.
    // Both yield nil, but only the second leaves a debug line.
    write(StringsInput(1, 8, 1, 6, "abc", 0, 4));
    // 1 to 8 are the values of Thrown after kNothing, so the bound has to grow with that enum.
    for (uint8_t thrown = 1; thrown < 9; ++thrown) {
        write(StringsInput(1, 8, 1, 6, "abc", thrown));
        write(StringsInput(1, 8, 0x21, 6, "abc", thrown));  // the row's class missing
        write(StringsInput(1, 2, 0x19, 1, std::string("a\0b\0", 4),
                           thrown));  // every build throws, UTF-16 on an old host
    }
    // Operation 4 runs without a host, so version and flags have no effect; the alignment byte
    // still does.
    write(StringsInput(4, 0, 0, 0, utf32));
    write(StringsInput(4, 0, 0, 0, heap));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus directory>\n");
        return 2;
    }
    const fs::path root = argv[1];
    // All three directories exist before the first seed is written. The root itself need not exist
    // beforehand.
    Corpus registration(root, "registration");
    Corpus rewrite(root, "rewrite");
    Corpus strings(root, "strings");
    WriteRegistrationSeeds(registration);
    WriteRewriteSeeds(rewrite);
    WriteStringsSeeds(strings);
    std::printf("seeds: %d registration, %d rewrite, %d strings\n", registration.written(), rewrite.written(),
                strings.written());
    return 0;
}
