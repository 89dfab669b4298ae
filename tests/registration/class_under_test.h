// Well-formed records with one member of every kind they may carry, for tests that break one
// thing at a time: a class, a class extension and a module. The arrays are vectors so that a case
// can grow them to the count limits; Bind() points the record at them again.
#pragma once

#include <string>
#include <vector>

#include "registration/definitions.h"
#include "simhost/model/host.h"

namespace zrk::testing {

inline void NoopEntry() {}
inline void OtherEntry() {}

// Grows an array to `count` copies of its first element, the last one made faulty by `spoil`.
template <typename Member>
void Grow(std::vector<Member>& members, size_t count, void (*spoil)(Member&)) {
    members.resize(count, members.front());
    spoil(members.back());
}

// An empty vector stands for a record without such members: null array, count 0.
template <typename Member>
Member* ArrayOf(std::vector<Member>& members) {
    return members.empty() ? nullptr : members.data();
}

struct ClassUnderTest {
    std::vector<AttributeDefinition> attributes{{.name = "Hidden", .value = ""}};
    std::vector<MethodDefinition> methods{{.function = NoopEntry, .declaration = "go", .flags = 0x200}};
    std::vector<PropertyDefinition> properties{{.name = "Handle",
                                                .type = "Integer",
                                                .flags = 0x202,
                                                .getter = kStandardAccessor,
                                                .setter = kStandardAccessor,
                                                .offset = 0}};
    std::vector<ConstantDefinition> constants{{.declaration = "Answer = 42"}};
    std::vector<EventDefinition> events{{.declaration = "Changed"}};
    std::vector<DelegateDefinition> delegates{{.declaration = "Callback(x as Integer)", .flags = 0x200}};
    std::vector<MethodDefinition> sharedMethods{
        {.function = NoopEntry, .declaration = "make as Widget", .flags = 0x200}};
    std::vector<PropertyDefinition> sharedProperties{
        {.name = "Count", .type = "Integer", .flags = 0x202, .getter = NoopEntry, .setter = NoopEntry}};
    ClassDefinition record{.name = "Widget", .dataSize = 16, .flags = 0x200};

    ClassUnderTest() { Bind(); }
    ClassUnderTest(const ClassUnderTest&) = delete;
    ClassUnderTest& operator=(const ClassUnderTest&) = delete;

    void Bind() {
        record.attributes = ArrayOf(attributes);
        record.attributeCount = attributes.size();
        record.methods = ArrayOf(methods);
        record.methodCount = methods.size();
        record.properties = ArrayOf(properties);
        record.propertyCount = properties.size();
        record.constants = ArrayOf(constants);
        record.constantCount = constants.size();
        record.events = ArrayOf(events);
        record.eventCount = events.size();
        record.delegates = ArrayOf(delegates);
        record.delegateCount = delegates.size();
        record.sharedMethods = ArrayOf(sharedMethods);
        record.sharedMethodCount = sharedMethods.size();
        record.sharedProperties = ArrayOf(sharedProperties);
        record.sharedPropertyCount = sharedProperties.size();
    }
};

// An extension of the host class "Window": a plain method, a getter/setter pair and a method with
// parameters, the shapes the emulation rewrites differently.
struct ExtensionUnderTest {
    std::vector<MethodDefinition> methods{
        {.function = NoopEntry, .declaration = "Refresh", .flags = 0x200},
        {.function = NoopEntry, .setter = OtherEntry, .declaration = "count as Integer", .flags = 0x200},
        {.function = OtherEntry, .declaration = "Resize(w as Integer, h as Integer)", .flags = 0x200},
    };
    ClassDefinition record{.name = "Window", .flags = 0x200};

    ExtensionUnderTest() { Bind(); }
    ExtensionUnderTest(const ExtensionUnderTest&) = delete;
    ExtensionUnderTest& operator=(const ExtensionUnderTest&) = delete;

    void Bind() {
        record.methods = ArrayOf(methods);
        record.methodCount = methods.size();
    }
};

struct ModuleUnderTest {
    std::vector<AttributeDefinition> attributes{{.name = "Hidden", .value = ""}};
    std::vector<MethodDefinition> methods{{.function = NoopEntry, .declaration = "go", .flags = 0x210}};
    std::vector<PropertyDefinition> properties{
        {.name = "Level", .type = "Integer", .flags = 0x222, .getter = NoopEntry, .setter = NoopEntry}};
    std::vector<ConstantDefinition> constants{{.declaration = "Answer = 42"}};
    std::vector<DelegateDefinition> delegates{{.declaration = "Callback(x as Integer)", .flags = 0x200}};
    std::vector<EnumDefinition> enums{EnumDefinition{.flags = 0x80}};
    ModuleDefinition record{.name = "Tools", .flags = 0x4};

    ModuleUnderTest() { Bind(); }
    ModuleUnderTest(const ModuleUnderTest&) = delete;
    ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;

    void Bind() {
        record.attributes = ArrayOf(attributes);
        record.attributeCount = attributes.size();
        record.methods = ArrayOf(methods);
        record.methodCount = methods.size();
        record.properties = ArrayOf(properties);
        record.propertyCount = properties.size();
        record.constants = ArrayOf(constants);
        record.constantCount = constants.size();
        record.delegates = ArrayOf(delegates);
        record.delegateCount = delegates.size();
        record.enums = ArrayOf(enums);
        record.enumCount = enums.size();
    }
};

// The host's own complaints about a faulty record are expected; a record changed after the host
// had it is a fault of the registration whatever the record.
inline std::vector<std::string> ChangedAfterRegistration(zrkhost::model::Host& host) {
    std::vector<std::string> changed;
    for (const std::string& fault : host.EndScenario()) {
        if (fault.find("changed after it was registered") != std::string::npos) changed.push_back(fault);
    }
    return changed;
}

}  // namespace zrk::testing
