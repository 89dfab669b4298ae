// The one read of a registered record: each field through the record's layout, each array by its
// count when the count can be followed, each element with the size of its record type.
#include "simhost/model/record_copy.h"

#include <cstring>

#include "simhost/model/other_records.h"
#include "simhost/model/record_versions.h"

namespace zrkhost::model {
namespace {

using namespace zrk;

RecordText Text(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

PairCopy Pair(const void* array, uint64_t count) {
    return {.address = array, .count = count};
}

// Element `index` of the plug-in's array, copied through its record type.
template <typename Raw>
Raw Element(const void* array, uint64_t index) {
    Raw raw{};
    std::memcpy(static_cast<void*>(&raw), static_cast<const unsigned char*>(array) + index * sizeof(Raw),
                sizeof raw);
    return raw;
}

template <typename Raw, typename Copy, typename One>
ArrayCopy<Copy> Array(const void* array, uint64_t count, One one) {
    ArrayCopy<Copy> out;
    out.address = array;
    out.count = count;
    if (out.State() != ArrayState::kReadable) return out;
    out.elements.reserve(count);
    for (uint64_t i = 0; i < count; ++i) out.elements.push_back(one(Element<Raw>(array, i)));
    return out;
}

ArrayCopy<RecordText> Texts(const char* const* texts, uint64_t count) {
    return Array<const char*, RecordText>(texts, count, Text);
}

ArrayCopy<AttributeCopy> Attributes(const AttributeDefinition* attributes, uint64_t count) {
    return Array<AttributeDefinition, AttributeCopy>(attributes, count, [](const AttributeDefinition& a) {
        return AttributeCopy{Text(a.name), Text(a.value)};
    });
}

ArrayCopy<MethodCopy> Methods(const MethodDefinition* methods, uint64_t count) {
    return Array<MethodDefinition, MethodCopy>(methods, count, [](const MethodDefinition& m) {
        return MethodCopy{.function = m.function,
                          .setter = m.setter,
                          .declaration = Text(m.declaration),
                          .flags = m.flags,
                          .attributes = Attributes(m.attributes, m.attributeCount)};
    });
}

ArrayCopy<PropertyCopy> Properties(const PropertyDefinition* properties, uint64_t count) {
    return Array<PropertyDefinition, PropertyCopy>(properties, count, [](const PropertyDefinition& p) {
        return PropertyCopy{.name = Text(p.name),
                            .type = Text(p.type),
                            .flags = p.flags,
                            .getter = p.getter,
                            .setter = p.setter,
                            .offset = p.offset,
                            .editor = p.editor,
                            .enumEntries = Pair(p.enumEntries, p.enumCount),
                            .attributes = Attributes(p.attributes, p.attributeCount)};
    });
}

ArrayCopy<EventCopy> Events(const EventDefinition* events, uint64_t count) {
    return Array<EventDefinition, EventCopy>(events, count, [](const EventDefinition& e) {
        return EventCopy{Text(e.declaration), Attributes(e.attributes, e.attributeCount)};
    });
}

ArrayCopy<ConstantCopy> Constants(const ConstantDefinition* constants, uint64_t count) {
    return Array<ConstantDefinition, ConstantCopy>(constants, count, [](const ConstantDefinition& c) {
        return ConstantCopy{Text(c.declaration), static_cast<uint32_t>(c.reserved2),
                            Attributes(c.attributes, c.attributeCount)};
    });
}

ArrayCopy<DelegateCopy> Delegates(const DelegateDefinition* delegates, uint64_t count) {
    return Array<DelegateDefinition, DelegateCopy>(delegates, count, [](const DelegateDefinition& d) {
        return DelegateCopy{Text(d.declaration), d.flags, Attributes(d.attributes, d.attributeCount)};
    });
}

EnumCopy Enum(const EnumRecord& e) {
    return {Text(e.name), Text(e.type), e.flags, Texts(e.entries, e.entryCount),
            Attributes(e.attributes, e.attributeCount)};
}

StructureCopy Structure(const StructureRecord& s) {
    return {Text(s.name), s.flags, Texts(s.fields, s.fieldCount), Attributes(s.attributes, s.attributeCount)};
}

// A class's, module's or control's enums are enum records.
ArrayCopy<EnumCopy> Enums(const EnumDefinition* enums, uint64_t count) {
    return Array<EnumRecord, EnumCopy>(enums, count, Enum);
}

RecordCopy Class(const void* record) {
    const ClassDefinition c = ReadClassRecord(record);
    return {.version = c.version,
            .name = Text(c.name),
            .superName = Text(c.superName),
            .dataSize = c.dataSize,
            .forSystemUse = c.forSystemUse,
            .constructor = c.constructor,
            .destructor = c.destructor,
            .flags = c.flags,
            .properties = Properties(c.properties, c.propertyCount),
            .methods = Methods(c.methods, c.methodCount),
            .events = Events(c.events, c.eventCount),
            .eventInstances = Pair(c.eventInstances, c.eventInstanceCount),
            .attributes = Attributes(c.attributes, c.attributeCount),
            .constants = Constants(c.constants, c.constantCount),
            .sharedProperties = Properties(c.sharedProperties, c.sharedPropertyCount),
            .sharedMethods = Methods(c.sharedMethods, c.sharedMethodCount),
            .delegates = Delegates(c.delegates, c.delegateCount),
            .enums = Enums(c.enums, c.enumCount),
            .structures = {}};
}

RecordCopy Module(const void* record) {
    const ModuleDefinition m = ReadModuleRecord(record);
    RecordCopy out;
    out.version = m.version;
    out.name = Text(m.name);
    out.flags = m.flags;
    out.methods = Methods(m.methods, m.methodCount);
    out.constants = Constants(m.constants, m.constantCount);
    out.properties = Properties(m.properties, m.propertyCount);
    out.structures = Array<StructureRecord, StructureCopy>(m.structures, m.structureCount, Structure);
    out.enums = Enums(m.enums, m.enumCount);
    out.attributes = Attributes(m.attributes, m.attributeCount);
    out.delegates = Delegates(m.delegates, m.delegateCount);
    return out;
}

ControlCopy Control(const void* record) {
    const ControlRecord c = ReadControl(record);
    return {.version = c.version,
            .name = Text(c.name),
            .dataSize = c.dataSize,
            .flags = c.flags,
            .toolbarPicture = c.toolbarPicture,
            .toolbarPictureDown = c.toolbarPictureDown,
            .defaultWidth = c.defaultWidth,
            .defaultHeight = c.defaultHeight,
            .properties = Properties(c.properties, c.propertyCount),
            .methods = Methods(c.methods, c.methodCount),
            .events = Events(c.events, c.eventCount),
            .behaviour = c.behaviour,
            .eventInstances = Pair(c.eventInstances, c.eventInstanceCount),
            .interfaces = Text(c.interfaces),
            .attributes = Attributes(c.attributes, c.attributeCount),
            .constants = Constants(c.constants, c.constantCount),
            .sharedProperties = Properties(c.sharedProperties, c.sharedPropertyCount),
            .sharedMethods = Methods(c.sharedMethods, c.sharedMethodCount),
            .delegates = Delegates(c.delegates, c.delegateCount),
            .enums = Enums(c.enums, c.enumCount)};
}

InterfaceCopy Interface(const void* record) {
    const InterfaceRecord r = ReadInterface(record);
    return {r.version, Text(r.name), Methods(r.methods, r.methodCount),
            Attributes(r.attributes, r.attributeCount)};
}

}  // namespace

uint32_t OtherRecordCopy::Version() const {
    if (const auto* control = std::get_if<ControlCopy>(&record)) return control->version;
    if (const auto* interface = std::get_if<InterfaceCopy>(&record)) return interface->version;
    return 0;
}

const RecordText& OtherRecordCopy::Name() const {
    return std::visit([](const auto& read) -> const RecordText& { return read.name; }, record);
}

RecordCopy ReadRecord(RegistrationKind kind, const void* record) {
    return kind == RegistrationKind::kModule ? Module(record) : Class(record);
}

std::optional<OtherRecordCopy> ReadOtherRecord(OtherLayout layout, const void* record) {
    switch (layout) {
        case OtherLayout::kControl:
            return OtherRecordCopy{Control(record)};
        case OtherLayout::kInterface:
            return OtherRecordCopy{Interface(record)};
        case OtherLayout::kStructure:
            return OtherRecordCopy{Structure(ReadStructure(record))};
        case OtherLayout::kEnum:
            return OtherRecordCopy{Enum(ReadEnum(record))};
        case OtherLayout::kUnread:
            break;
    }
    return std::nullopt;
}

}  // namespace zrkhost::model
