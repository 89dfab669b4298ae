// Fuzz target: class, extension and module records built from the input (record_codec.h) and
// registered through RegisterClass, RegisterClassExtension and RegisterModule on any host version,
// any part name, and with any one platform allocation refused.
//
// Oracles, besides the sanitizers:
// - every line written is one of the framework's messages (registration_messages.h);
// - a second run on a fresh copy of the same records writes the same lines and registers the
//   same names;
// - the host finds nothing but the faults the records were built with (counts, declarations,
//   names, offsets as the input wrote them): every registered record is stamped with the SDK
//   version, classes have a rounded dataSize, nothing changes after it was handed over. One input
//   in kReferenceHostSample runs on the reference host, which walks every field and text; the
//   others on LightHost (light_host.h), which compares the records and their member arrays byte
//   for byte and is some twenty times cheaper;
// - flag words are normalised and every module member belongs to a group;
// - an emulated extension gives exactly the module the rewriting rules describe
//   (reference_rewrite.h), or none when a rewrite fails;
// - the platform blocks and texts still live are exactly those of the modules the host keeps.
//
// Input: host version (choice), part name mode, debug byte, refused allocation, record count,
// then the records.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/debugging_property.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/light_host.h"
#include "fuzz/record_codec.h"
#include "fuzz/reference_rewrite.h"
#include "fuzz/registration_messages.h"
#include "host/globals.h"
#include "host/memory.h"
#include "host/platform.h"
#include "registration/class_extension.h"
#include "registration/register_class.h"
#include "registration/register_module.h"
#include "simhost/model/host.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::ClassDefinition;
using zrk::ModuleDefinition;
using zrk::fuzz::DecodedRecord;
using zrk::fuzz::RecordKind;

constexpr double kHostVersions[] = {
    0.0,     2010.028, 2010.029, 2012.99, 2013.0,  2019.01, 2019.02, 2020.01,
    2020.02, 2021.02,  2021.03,  2023.03, 2999.99, 3000.0,  3000.5,
};

constexpr const char kPartName[] = "NSApplication";

struct Run {
    zrk::fuzz::CapturedLines lines;
    std::vector<std::string> registered;  // kind and name of each registration, in order
};

bool Walkable(const void* array, uint64_t count) {
    return array != nullptr && count != 0 && count <= 10000;
}

// Faults the host finds in records that were built broken; the library reports them and hands the
// record over all the same.
bool IsBuiltInFault(const std::string& fault) {
    return fault.find(" is null with ") != std::string::npos ||
           fault.find(" is beyond any table; not read") != std::string::npos ||
           // The input writes the declarations, names and offsets, and the registration passes them
           // on as written: texts the compiler refuses, repeated methods and classes, fields past
           // the data area are the input's.
           fault.find(" does not compile: ") != std::string::npos ||
           fault.find(" has a null declaration") != std::string::npos ||
           fault.find(" declares the same method as ") != std::string::npos ||
           fault.find(": the class is registered already") != std::string::npos ||
           fault.find(" lies outside the data area of ") != std::string::npos ||
           // An extension's dataSize is reported, not rounded: extensions have no instance data.
           (fault.rfind("PluginRegisterClassExtension ", 0) == 0 &&
            fault.find(": dataSize ") != std::string::npos);
}

template <typename Member>
void CheckNormalised(const Member* members, uint64_t count, double host, const char* what) {
    if (!Walkable(members, count)) return;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t flags = members[i].flags;
        ZRK_FUZZ_CHECK((flags & 0x40000) == 0, what, "0x40000 left in a flag word");
        ZRK_FUZZ_CHECK(!(host < 2020.02 && (flags & 0x708) == 0x308), what, "0x308 left on an old host");
    }
}

template <typename Member>
void CheckGrouped(const Member* members, uint64_t count, const char* what) {
    if (!Walkable(members, count)) return;
    for (uint64_t i = 0; i < count; ++i)
        ZRK_FUZZ_CHECK((members[i].flags & 0xF0) != 0, what, "member without a group");
}

// The module the rewriting rules give for an emulated extension, when every declaration rewrites.
struct ExpectedModule {
    std::string name;
    std::vector<zrk::MethodDefinition> methods;
    std::vector<std::string> declarations;
};

std::optional<ExpectedModule> EmulationOf(const ClassDefinition& extension, const char* partName) {
    if (!Walkable(extension.methods, extension.methodCount)) return std::nullopt;
    std::optional<std::string_view> className;
    if (extension.name != nullptr) className = extension.name;
    std::optional<std::string> name = zrk::fuzz::ExpectedModuleName(className, partName);
    if (!name) return std::nullopt;
    ExpectedModule module{*name, {}, {}};
    for (uint64_t i = 0; i < extension.methodCount; ++i) {
        const zrk::MethodDefinition& source = extension.methods[i];
        std::optional<std::string_view> declaration;
        if (source.declaration != nullptr) declaration = source.declaration;
        auto add = [&](zrk::EntryPoint function, std::string text) {
            zrk::MethodDefinition method = source;
            method.function = function;
            method.setter = {};
            method.flags = source.flags | 0x10;
            module.methods.push_back(method);
            module.declarations.push_back(std::move(text));
        };
        if (!source.setter.IsNull()) {
            auto getter = zrk::fuzz::ExpectedRewrite(declaration, className);
            if (!getter.text) return std::nullopt;
            auto setter = zrk::fuzz::ExpectedSetter(*getter.text, className);
            if (!setter.text) return std::nullopt;
            add(source.setter, *setter.text);
        }
        if (!source.function.IsNull()) {
            auto getter = zrk::fuzz::ExpectedRewrite(declaration, className);
            if (!getter.text) return std::nullopt;
            add(source.function, *getter.text);
        }
    }
    return module;
}

void CheckModule(const ModuleDefinition& got, const ExpectedModule& expected) {
    ZRK_FUZZ_CHECK(got.name != nullptr && got.name == expected.name, "module name",
                   zrk::fuzz::AsCText(got.name ? got.name : ""));
    ZRK_FUZZ_CHECK(got.methodCount == expected.methods.size(), "module method count");
    ZRK_FUZZ_CHECK(got.properties == &zrk::gDebuggingProperty && got.propertyCount == 1, "module property");
    ZRK_FUZZ_CHECK(got.flags == 0x4, "module flags");
    ZRK_FUZZ_CHECK(got.constants == nullptr && got.constantCount == 0 && got.delegates == nullptr &&
                       got.enums == nullptr && got.attributes == nullptr && got.structures == nullptr,
                   "module arrays beyond methods and the property");
    for (size_t i = 0; i < expected.methods.size(); ++i) {
        const zrk::MethodDefinition& m = got.methods[i];
        const zrk::MethodDefinition& e = expected.methods[i];
        ZRK_FUZZ_CHECK(m.function.Bits() == e.function.Bits() && m.setter.IsNull(),
                       "module method entry points");
        ZRK_FUZZ_CHECK(m.declaration != nullptr && m.declaration == expected.declarations[i],
                       "module declaration",
                       std::string(m.declaration ? m.declaration : "null").substr(0, 300) + "\nexpected\n" +
                           expected.declarations[i].substr(0, 300));
        ZRK_FUZZ_CHECK(m.flags == e.flags, "module method flags",
                       std::to_string(m.flags) + " expected " + std::to_string(e.flags));
        ZRK_FUZZ_CHECK(m.attributes == e.attributes && m.attributeCount == e.attributeCount,
                       "module method attributes");
    }
}

// What the library built for an emulated extension: released here as the process end would.
struct Built {
    int64_t blocks = 0;
    int64_t texts = 0;
};

Built Release(ModuleDefinition* module) {
    Built built{2, 1};
    for (uint64_t i = 0; i < module->methodCount; ++i) {
        zrk::ReleaseText(const_cast<char*>(module->methods[i].declaration));
        ++built.texts;
    }
    zrk::ReleaseText(const_cast<char*>(module->name));
    zrk::FreeBlock(module->methods);
    zrk::FreeBlock(module);
    return built;
}

std::string Joined(const zrk::fuzz::CapturedLines& lines) {
    std::vector<std::string> copied;
    for (size_t i = 0; i < lines.size(); ++i) copied.emplace_back(lines[i]);
    return zrk::fuzz::Joined(copied);
}

// Fills `run`, whose storage is kept from input to input.
template <typename HostUnderTest>
void RunOnce(const uint8_t* data, size_t size, bool firstRun, Run& run) {
    zrk::fuzz::ByteReader in(data, size);
    double host = in.Choice(kHostVersions);
    zrk::fuzz::RecordArena arena;
    zrk::fuzz::RecordDecoder decoder(in, arena);
    const char* partName = kPartName;
    switch (in.U8() % 3) {
        case 0:
            break;
        case 1:
            partName = nullptr;
            break;
        default:
            partName = decoder.TextField();
    }
    const bool debug = (in.U8() & 1) != 0;
    const uint8_t refused = in.U8();
    std::vector<DecodedRecord> records;
    const size_t recordCount = 1 + in.U8() % 4;
    for (size_t i = 0; i < recordCount; ++i) records.push_back(decoder.Record());

    run.registered.clear();
    HostUnderTest reference(host, debug, partName, run.lines);
    zrk::PlatformSeam& seam = zrk::TestSeam();
    const int64_t blocksBefore = seam.liveBlocks;
    const int64_t textsBefore = seam.liveTexts;
    seam.failAllocationAt = refused == 0 ? 0 : seam.allocations + refused;

    std::vector<ModuleDefinition*> emulated;
    for (const DecodedRecord& record : records) {
        const size_t before = reference.registrations().size();
        switch (record.kind) {
            case RecordKind::kClass:
                zrk::RegisterClass(record.classRecord);
                break;
            case RecordKind::kExtension:
                zrk::RegisterClassExtension(record.classRecord, &zrk::gDebuggingProperty);
                break;
            case RecordKind::kModule:
                zrk::RegisterModule(record.moduleRecord);
                break;
        }
        const size_t after = reference.registrations().size();
        ZRK_FUZZ_CHECK(after - before <= 1, "more than one registration for one record");
        const bool emulating = partName != nullptr && host >= 2013.0 && host < 3000.0;
        if (record.kind == RecordKind::kExtension && emulating) {
            ZRK_FUZZ_CHECK(after == before || reference.registrations().back().kind ==
                                                  zrkhost::model::RegistrationKind::kModule,
                           "an emulated extension registered as an extension");
            auto* module = after == before ? nullptr
                                           : static_cast<ModuleDefinition*>(
                                                 const_cast<void*>(reference.registrations().back().record));
            if (module != nullptr) emulated.push_back(module);
            if (firstRun && refused == 0) {
                const std::optional<ExpectedModule> expected = EmulationOf(*record.classRecord, partName);
                ZRK_FUZZ_CHECK(expected.has_value() == (module != nullptr), "module built or not",
                               expected ? "expected one" : "expected none");
                if (module != nullptr) CheckModule(*module, *expected);
            }
        } else {
            ZRK_FUZZ_CHECK(after - before == (partName != nullptr ? 1u : 0u), "registration made or not");
        }
    }
    seam.failAllocationAt = 0;

    reference.CollectLines();
    for (const zrkhost::model::Registration& r : reference.registrations()) {
        run.registered.push_back(std::to_string(static_cast<int>(r.kind)) + " " + r.name);
    }
    if (firstRun) {
        // Repeated elements repeat their lines; a line met lately is not matched again.
        std::string_view recent[256] = {};
        for (size_t i = 0; i < run.lines.size(); ++i) {
            const std::string_view line = run.lines[i];
            std::string_view& slot = recent[std::hash<std::string_view>{}(line) % std::size(recent)];
            if (slot.data() != nullptr && slot == line) continue;
            slot = line;
            ZRK_FUZZ_CHECK(zrk::fuzz::IsRegistrationMessage(line), "a line that is no message",
                           std::string(line.substr(0, 600)));
        }
        // Without a part name nothing is registered, so nothing is normalised either.
        for (const DecodedRecord& record : records) {
            if (const ClassDefinition* c = partName != nullptr ? record.classRecord : nullptr) {
                CheckNormalised(c->methods, c->methodCount, host, "methods");
                CheckNormalised(c->sharedMethods, c->sharedMethodCount, host, "shared methods");
                CheckNormalised(c->properties, c->propertyCount, host, "properties");
                CheckNormalised(c->sharedProperties, c->sharedPropertyCount, host, "shared properties");
            }
        }
        for (const zrkhost::model::Registration& r : reference.registrations()) {
            if (r.kind != zrkhost::model::RegistrationKind::kModule) continue;
            const auto* m = static_cast<const ModuleDefinition*>(r.record);
            ZRK_FUZZ_CHECK(m->flags != 0, "module flags 0");
            CheckGrouped(m->methods, m->methodCount, "module methods");
            CheckGrouped(m->properties, m->propertyCount, "module properties");
            CheckNormalised(m->methods, m->methodCount, host, "module methods");
            CheckNormalised(m->properties, m->propertyCount, host, "module properties");
        }
        for (const std::string& fault : reference.EndScenario()) {
            ZRK_FUZZ_CHECK(IsBuiltInFault(fault), "host fault", fault.substr(0, 600));
        }
    }
    reference.EndScenario();

    Built kept;
    for (ModuleDefinition* module : emulated) {
        const Built built = Release(module);
        kept.blocks += built.blocks;
        kept.texts += built.texts;
    }
    ZRK_FUZZ_CHECK(seam.liveBlocks == blocksBefore, "blocks left beyond the kept modules",
                   std::to_string(seam.liveBlocks - blocksBefore) + " left after releasing " +
                       std::to_string(kept.blocks));
    ZRK_FUZZ_CHECK(
        seam.liveTexts == textsBefore, "texts left beyond the kept modules",
        std::to_string(seam.liveTexts - textsBefore) + " left after releasing " + std::to_string(kept.texts));
}

// The reference host in process, as RunOnce uses a host.
class ReferenceHost {
  public:
    ReferenceHost(double host, bool debug, const char* partName, zrk::fuzz::CapturedLines& lines)
        : fixture_(Settings(host, debug), zrk::testing::InProcessOptions{.partName = partName}),
          lines_(lines) {}
    const std::vector<zrkhost::model::Registration>& registrations() { return fixture_->registrations(); }
    void CollectLines() {
        lines_.Clear();
        for (const std::string& line : fixture_->debugLines()) lines_.Add(line);
    }
    const std::vector<std::string>& EndScenario() { return fixture_->EndScenario(); }

  private:
    static zrkhost::model::Settings Settings(double host, bool debug) {
        zrkhost::model::Settings settings;
        settings.hostVersion = host;
        settings.debug = debug;
        return settings;
    }
    zrk::testing::InProcessHost fixture_;
    zrk::fuzz::CapturedLines& lines_;
};

// One input in this many, chosen by its bytes so that a kept input and a crash replay alike, runs
// on the reference host; the rest on LightHost. ZRK_FUZZ_FULL_HOST=1 runs every input there.
constexpr uint64_t kReferenceHostSample = 16;

bool OnReferenceHost(const uint8_t* data, size_t size) {
    static const bool always = [] {
        const char* value = std::getenv("ZRK_FUZZ_FULL_HOST");
        return value != nullptr && std::string_view(value) == "1";
    }();
    if (always) return true;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash % kReferenceHostSample == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool reference = OnReferenceHost(data, size);
    static Run first;
    static Run second;
    (reference ? RunOnce<ReferenceHost> : RunOnce<zrk::fuzz::LightHost>)(data, size, true, first);
    (reference ? RunOnce<ReferenceHost> : RunOnce<zrk::fuzz::LightHost>)(data, size, false, second);
    ZRK_FUZZ_CHECK(first.lines == second.lines, "a second run wrote other lines",
                   Joined(first.lines) + "second\n" + Joined(second.lines));
    ZRK_FUZZ_CHECK(first.registered == second.registered, "a second run registered other records");
    return 0;
}
