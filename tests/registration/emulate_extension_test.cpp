// Extensions emulated as modules: what the module holds, how each method shape is carried over, and
// how an emulation fails (an allocation refused at each step in turn, a declaration or module name
// too long for its buffer) without leaking and without stopping the next extension.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "classes/debugging_property.h"
#include "host/globals.h"
#include "host/platform.h"
#include "registration/class_extension.h"
#include "tests/registration/class_under_test.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::AttributeDefinition;
using zrk::ClassDefinition;
using zrk::EntryPoint;
using zrk::MethodDefinition;
using zrk::ModuleDefinition;
using zrk::testing::ExtensionUnderTest;
using zrk::testing::InProcessHost;
using zrk::testing::NoopEntry;
using zrk::testing::OtherEntry;
using zrkhost::model::RegistrationKind;
using Lines = std::vector<std::string>;

constexpr double kEmulatingHost = 2021.03;

uintptr_t Bits(EntryPoint entry) {
    return entry.Bits();
}

// One module method as the host reads it.
struct Built {
    uintptr_t function;
    std::string declaration;
    uint32_t flags;
    uintptr_t setter = 0;
    friend bool operator==(const Built&, const Built&) = default;
};

std::ostream& operator<<(std::ostream& out, const Built& m) {
    return out << "{"
               << (m.function == Bits(NoopEntry)    ? "Noop"
                   : m.function == Bits(OtherEntry) ? "Other"
                                                    : std::to_string(m.function))
               << ", \"" << m.declaration << "\", 0x" << std::hex << m.flags << std::dec << ", setter "
               << m.setter << "}";
}

std::vector<Built> MethodsOf(const ModuleDefinition& module) {
    std::vector<Built> methods;
    for (uint64_t i = 0; i < module.methodCount; ++i) {
        const MethodDefinition& m = module.methods[i];
        methods.push_back(
            {Bits(m.function), m.declaration ? m.declaration : "(null)", m.flags, Bits(m.setter)});
    }
    return methods;
}

const ModuleDefinition* OnlyModule(zrkhost::model::Host& host) {
    if (host.registrations().size() != 1 || host.registrations()[0].kind != RegistrationKind::kModule) {
        ADD_FAILURE() << "expected exactly one module, got " << host.registrations().size()
                      << " registrations";
        return nullptr;
    }
    return static_cast<const ModuleDefinition*>(host.registrations()[0].record);
}

bool AllZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// The accessor extensions of this library, copied so that no other test meets them changed.
TEST(EmulateExtensionTest, TheAccessorExtensionsBecomeTheirModules) {
    const struct {
        const ClassDefinition* extension;
        const char* module;
        const char* declaration;
        uint32_t flags;
    } cases[] = {
        {&zrk::gApplicationExtension, "ApplicationNSApplicationExtensionZRK",
         "NSApplicationZRK(extends ref as Application) as NSApplicationZRK", 0x210},
        {&zrk::gDesktopApplicationExtension, "DesktopApplicationNSApplicationExtensionZRK",
         "NSApplicationZRK(extends ref as DesktopApplication) as NSApplicationZRK", 0x210},
        {&zrk::gConsoleApplicationExtension, "ConsoleApplicationNSApplicationExtensionZRK",
         "NSApplicationZRK(extends ref as ConsoleApplication) as NSApplicationZRK", 0x18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        ClassDefinition extension = *c.extension;
        extension.version = zrk::kCurrentREALControlVersion;
        InProcessHost host({.hostVersion = kEmulatingHost});
        zrk::RegisterClassExtension(&extension, &zrk::gDebuggingProperty);

        EXPECT_EQ(host->debugLines(), Lines{});
        const ModuleDefinition* module = OnlyModule(host.host());
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(module->name, c.module);
        EXPECT_EQ(host->registrations()[0].name, c.module);
        EXPECT_EQ(module->version, static_cast<uint32_t>(zrk::gPluginSdkVersion));
        EXPECT_EQ(module->flags, 0x4u);
        EXPECT_EQ(MethodsOf(*module),
                  (std::vector<Built>{{Bits(extension.methods[0].function), c.declaration, c.flags}}));
        EXPECT_EQ(module->properties, &zrk::gDebuggingProperty);
        EXPECT_EQ(module->propertyCount, 1u);
        EXPECT_EQ(zrk::gDebuggingProperty.flags, 0x26u);  // the group default leaves it alone
        EXPECT_TRUE(module->constants == nullptr && module->constantCount == 0 &&
                    module->structures == nullptr && module->structureCount == 0 &&
                    module->enums == nullptr && module->enumCount == 0 && module->attributes == nullptr &&
                    module->attributeCount == 0 && module->delegates == nullptr &&
                    module->delegateCount == 0);
        EXPECT_TRUE(AllZero(module->reserved, sizeof module->reserved));
        EXPECT_TRUE(AllZero(module->reservedTail, sizeof module->reservedTail));
        EXPECT_EQ(extension.version, zrk::kCurrentREALControlVersion);
        EXPECT_EQ(host->EndScenario(), Lines{});
    }
}

TEST(EmulateExtensionTest, PairsBecomeASetterAndThenAGetter) {
    AttributeDefinition attributes[1] = {{.name = "Deprecated", .value = "Resize2"}};
    ExtensionUnderTest extension;
    extension.methods[2].attributes = attributes;
    extension.methods[2].attributeCount = 1;
    extension.methods[1].flags = 0x208;
    InProcessHost host({.hostVersion = kEmulatingHost});
    zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

    EXPECT_EQ(host->debugLines(), Lines{});
    const ModuleDefinition* module = OnlyModule(host.host());
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->name, "WindowNSApplicationExtensionZRK");
    EXPECT_EQ(MethodsOf(*module),
              (std::vector<Built>{
                  {Bits(NoopEntry), "Refresh(extends ref as Window)", 0x210},
                  {Bits(OtherEntry), "count(extends ref as Window, assigns value as Integer)", 0x218},
                  {Bits(NoopEntry), "count(extends ref as Window) as Integer", 0x218},
                  {Bits(OtherEntry), "Resize(extends ref as Window, w as Integer, h as Integer)", 0x210},
              }));
    EXPECT_EQ(module->methods[3].attributes, attributes);
    EXPECT_EQ(module->methods[3].attributeCount, 1u);
    EXPECT_EQ(module->methods[0].attributes, nullptr);
    EXPECT_EQ(host->EndScenario(), Lines{});
}

// The framework adds the property it is given, whatever it is, and none when given none.
TEST(EmulateExtensionTest, TheModuleCarriesThePropertyItIsGiven) {
    zrk::PropertyDefinition tracing{
        .name = "Tracing", .type = "Boolean", .flags = 0x26, .getter = NoopEntry, .setter = OtherEntry};
    for (zrk::PropertyDefinition* given : {&tracing, static_cast<zrk::PropertyDefinition*>(nullptr)}) {
        SCOPED_TRACE(given != nullptr ? "Tracing" : "none");
        ExtensionUnderTest extension;
        InProcessHost host({.hostVersion = kEmulatingHost});
        zrk::RegisterClassExtension(&extension.record, given);

        EXPECT_EQ(host->debugLines(), Lines{});
        const ModuleDefinition* module = OnlyModule(host.host());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->properties, given);
        EXPECT_EQ(module->propertyCount, given != nullptr ? 1u : 0u);
        EXPECT_EQ(tracing.flags, 0x26u);
        EXPECT_EQ(host->EndScenario(), Lines{});
    }
}

// Each source method yields one module method per entry point it has, in a method block of 48
// bytes each and 16 more; a missing declaration ends the emulation (the method checks have said
// why).
TEST(EmulateExtensionTest, EachMethodShape) {
    const struct {
        const char* label;
        MethodDefinition method;
        bool registered;
        std::vector<Built> methods;
        Lines lines;
        size_t blockSize = 0;  // of the method block, the last block the emulation asks for
    } cases[] = {
        {"setter only",
         {.setter = OtherEntry, .declaration = "count as Integer", .flags = 0x200},
         true,
         {{Bits(OtherEntry), "count(extends ref as Window, assigns value as Integer)", 0x210}},
         {"Error: The method Window.count as Integer has nil function."},
         64},
        {"pair",
         {.function = NoopEntry, .setter = OtherEntry, .declaration = "count as Integer", .flags = 0x200},
         true,
         {{Bits(OtherEntry), "count(extends ref as Window, assigns value as Integer)", 0x210},
          {Bits(NoopEntry), "count(extends ref as Window) as Integer", 0x210}},
         {},
         112},
        {"pair with an empty parameter list",
         {.function = NoopEntry, .setter = OtherEntry, .declaration = "Refresh()", .flags = 0x200},
         true,
         {{Bits(OtherEntry), "Refresh(extends ref as Window, assigns value)", 0x210},
          {Bits(NoopEntry), "Refresh(extends ref as Window)", 0x210}},
         {},
         112},
        // No entry point: no module method, yet the 16-byte array is there, so the module breaks
        // its own pair rule.
        {"neither",
         {.declaration = "Refresh", .flags = 0x200},
         true,
         {},
         {"Error: The method Window.Refresh has nil function.",
          "Error: The module WindowNSApplicationExtensionZRK has the wrong methodCount value: 0"},
         16},
        {"no declaration",
         {.function = NoopEntry, .flags = 0x200},
         false,
         {},
         {"Error: The method Window.0 has nil declaration."},
         64},
        {"pair without declaration",
         {.function = NoopEntry, .setter = OtherEntry, .flags = 0x200},
         false,
         {},
         {"Error: The method Window.0 has nil declaration."},
         112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExtensionUnderTest extension;
        extension.methods = {c.method};
        extension.Bind();
        InProcessHost host({.hostVersion = kEmulatingHost});
        const zrk::PlatformSeam before = zrk::TestSeam();
        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        EXPECT_EQ(host->debugLines(), c.lines);
        EXPECT_EQ(zrk::TestSeam().lastBlockSize, c.blockSize);
        if (c.registered) {
            const ModuleDefinition* module = OnlyModule(host.host());
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->methodCount, c.methods.size());
            EXPECT_EQ(MethodsOf(*module), c.methods);
        } else {
            EXPECT_TRUE(host->registrations().empty());
            EXPECT_EQ(zrk::TestSeam().liveBlocks, before.liveBlocks);
            EXPECT_EQ(zrk::TestSeam().liveTexts, before.liveTexts);
        }
    }
}

// Beyond 10000 methods the checks take the count for garbage and read nothing; neither does the
// emulation, which registers no module. Up to that count the methods are carried over.
TEST(EmulateExtensionTest, MethodsBeyondTheCheckedRangeGiveNoModule) {
    for (size_t count : {size_t{10000}, size_t{10001}}) {
        SCOPED_TRACE(count);
        ExtensionUnderTest extension;
        extension.methods.resize(1);  // plain methods only: one module method each
        extension.methods.resize(count, extension.methods.front());
        extension.Bind();
        InProcessHost host({.hostVersion = kEmulatingHost});
        const zrk::PlatformSeam before = zrk::TestSeam();
        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        const std::string shown = std::to_string(count);
        Lines lines{"Error: The class extension Window has the wrong methodCount value: " + shown};
        if (count > 10000) {
            lines.push_back("Error: method count out of range for Window: 10001.");
        } else {  // the module is as large, and is told so
            lines.push_back(
                "Error: The module WindowNSApplicationExtensionZRK has the wrong methodCount value: " +
                shown);
        }
        EXPECT_EQ(host->debugLines(), lines);
        if (count > 10000) {
            EXPECT_TRUE(host->registrations().empty());
            EXPECT_EQ(zrk::TestSeam().allocations, before.allocations);
        } else {
            const ModuleDefinition* module = OnlyModule(host.host());
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->methodCount, count);
        }
    }
}

// A second extension registered after the first failed: it must come through whole.
void ExpectTheNextExtensionRegisters(InProcessHost& host) {
    ExtensionUnderTest next;
    next.record.name = "Canvas";
    const size_t before = host->registrations().size();
    zrk::RegisterClassExtension(&next.record, &zrk::gDebuggingProperty);
    ASSERT_EQ(host->registrations().size(), before + 1);
    const auto* module = static_cast<const ModuleDefinition*>(host->registrations().back().record);
    EXPECT_STREQ(module->name, "CanvasNSApplicationExtensionZRK");
    EXPECT_EQ(module->methodCount, 4u);
}

// Allocations, counted from 1: the module record, the method array, then the declarations in
// module order (the setter's getter form, released again, before the setter's own), then the name.
TEST(EmulateExtensionTest, AnAllocationRefusedAtEachStepFailsCleanly) {
    const std::string declarationRefused =
        "ZRK Debug: Warning: Failed to allocate memory for method declaration.";
    const Lines expected[] = {
        {"ZRK Debug: Warning: Failed to allocate memory for module definition."},
        {"ZRK Debug: Warning: Failed to allocate memory for method definitions."},
        {declarationRefused},  // Refresh
        {declarationRefused},  // count, getter form for the setter
        {declarationRefused},  // count, setter
        {declarationRefused},  // count, getter
        {declarationRefused},  // Resize
        {"ZRK Debug: Warning: Failed to allocate memory for module name."},
    };
    for (size_t k = 1; k <= std::size(expected) + 1; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        ExtensionUnderTest extension;
        InProcessHost host({.hostVersion = kEmulatingHost});
        zrk::PlatformSeam& seam = zrk::TestSeam();
        const zrk::PlatformSeam before = seam;
        seam.failAllocationAt = seam.allocations + static_cast<int64_t>(k);

        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        if (k > std::size(expected)) {  // every allocation granted: the module goes through
            EXPECT_EQ(host->debugLines(), Lines{});
            EXPECT_EQ(host->registrations().size(), 1u);
            EXPECT_EQ(seam.allocations - before.allocations, static_cast<int64_t>(std::size(expected)));
            EXPECT_EQ(seam.liveBlocks - before.liveBlocks, 2);  // kept by the host for good
            EXPECT_EQ(seam.liveTexts - before.liveTexts, 5);
            continue;
        }
        EXPECT_EQ(host->debugLines(), expected[k - 1]);
        EXPECT_TRUE(host->registrations().empty());
        EXPECT_EQ(seam.liveBlocks, before.liveBlocks);
        EXPECT_EQ(seam.liveTexts, before.liveTexts);
        ExpectTheNextExtensionRegisters(host);
    }
}

// A declaration whose rewritten or setter form does not fit the 1000-byte work area fails that
// extension's emulation with one line naming the extension and the declaration (cut with the
// line at 4095 characters); what was built before it is released.
TEST(EmulateExtensionTest, DeclarationsTooLongForTheWorkAreaFailTheExtension) {
    const std::string prefix = "ZRK Debug: Error: Declaration too long for extension method: Window, ";
    auto bare = [](size_t n) { return "R" + std::string(n - 1, 'a'); };
    auto typed = [](size_t n) { return "c as " + std::string(n - 5, 'T'); };
    const struct {
        std::string declaration;
        bool pair;
        bool fits;
    } cases[] = {
        {bare(976), false, true},  // 999 characters once rewritten: the most that fits
        {bare(977), false, false},  {bare(998), false, false},
        {bare(999), false, false},  {bare(1000), false, false},
        {bare(5000), false, false}, {typed(960), true, true},  // the setter form: 998 characters
        {typed(961), true, false},  {typed(998), true, false},
        {typed(999), true, false},  {typed(1000), true, false},
        {typed(5000), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.declaration.size()) + (c.pair ? " bytes, pair" : " bytes"));
        ExtensionUnderTest extension;
        extension.methods[2].declaration = c.declaration.c_str();
        if (c.pair) extension.methods[2].setter = OtherEntry;
        InProcessHost host({.hostVersion = kEmulatingHost});
        const zrk::PlatformSeam before = zrk::TestSeam();

        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        if (c.fits) {
            EXPECT_EQ(host->debugLines(), Lines{});
            const ModuleDefinition* module = OnlyModule(host.host());
            ASSERT_NE(module, nullptr);
            ASSERT_EQ(module->methodCount, c.pair ? 5u : 4u);
            EXPECT_EQ(std::strlen(module->methods[3].declaration), c.pair ? 998u : 999u);
            continue;
        }
        // A declaration too long to rewrite is named as written; one whose setter form alone does
        // not fit is named by the getter form it was made from.
        const std::string getterForm = "c(extends ref as Window)" + c.declaration.substr(1);
        const bool setterFormFailed = c.pair && getterForm.size() <= 998;
        const std::string named = setterFormFailed ? getterForm : c.declaration;
        EXPECT_EQ(host->debugLines(), Lines{(prefix + named).substr(0, 4095)});
        EXPECT_TRUE(host->registrations().empty());
        EXPECT_EQ(zrk::TestSeam().liveBlocks, before.liveBlocks);
        EXPECT_EQ(zrk::TestSeam().liveTexts, before.liveTexts);
        ExpectTheNextExtensionRegisters(host);
    }
}

// The module name is formatted into 100 bytes: 99 characters fit, a longer name fails the
// extension with a line naming it, before anything is allocated.
TEST(EmulateExtensionTest, ModuleNamesTooLongForTheirBufferFailTheExtension) {
    const size_t suffix = std::strlen("NSApplicationExtensionZRK");
    for (size_t total : {size_t{99}, size_t{100}, size_t{101}, size_t{5000}}) {
        SCOPED_TRACE(total);
        const std::string name = "W" + std::string(total - suffix - 1, 'n');
        ExtensionUnderTest extension;
        extension.record.name = name.c_str();
        InProcessHost host({.hostVersion = kEmulatingHost});
        const zrk::PlatformSeam before = zrk::TestSeam();

        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        if (total <= 99) {
            EXPECT_EQ(host->debugLines(), Lines{});
            const ModuleDefinition* module = OnlyModule(host.host());
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->name, name + "NSApplicationExtensionZRK");
            continue;
        }
        const std::string line = "ZRK Debug: Error: Module name too long for class extension: " + name;
        EXPECT_EQ(host->debugLines(), Lines{line.substr(0, 4095)});
        EXPECT_TRUE(host->registrations().empty());
        EXPECT_EQ(zrk::TestSeam().allocations, before.allocations);
        ExpectTheNextExtensionRegisters(host);
    }
}

// Two extensions reaching one method record, and every module reaching the one "Debugging"
// property: the second registration finds them as the first left them.
TEST(EmulateExtensionTest, SharedRecordsProcessedTwiceEndAsAfterTheFirstTime) {
    for (double hostVersion : {2012.5, 2019.02}) {
        SCOPED_TRACE(hostVersion);
        MethodDefinition shared[1] = {
            {.function = NoopEntry, .declaration = "Level as Integer", .flags = 0x40200}};
        ClassDefinition first{.name = "Window", .methods = shared, .methodCount = 1, .flags = 0x200};
        ClassDefinition second{.name = "DesktopWindow", .methods = shared, .methodCount = 1, .flags = 0x200};
        const zrk::PropertyDefinition debuggingBefore = zrk::gDebuggingProperty;
        InProcessHost host({.hostVersion = hostVersion});

        zrk::RegisterClassExtension(&first, &zrk::gDebuggingProperty);
        const uint32_t afterFirst = shared[0].flags;
        zrk::RegisterClassExtension(&second, &zrk::gDebuggingProperty);

        EXPECT_EQ(afterFirst, 0x204u);
        EXPECT_EQ(shared[0].flags, afterFirst);
        EXPECT_EQ(zrk::gDebuggingProperty.flags, debuggingBefore.flags);
        EXPECT_EQ(host->debugLines(), Lines{});
        ASSERT_EQ(host->registrations().size(), 2u);
        if (host->registrations()[0].kind == RegistrationKind::kModule) {
            for (const zrkhost::model::Registration& r : host->registrations()) {
                const auto* module = static_cast<const ModuleDefinition*>(r.record);
                ASSERT_EQ(module->methodCount, 1u);
                EXPECT_EQ(module->methods[0].flags, 0x214u);
                EXPECT_EQ(module->properties, &zrk::gDebuggingProperty);
            }
        }
        EXPECT_EQ(host->EndScenario(), Lines{});  // no record changed after the host had it
    }
}

}  // namespace
