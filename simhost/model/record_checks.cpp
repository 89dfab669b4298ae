// The record walk behind CheckRecord and SnapshotRecord: one pass reads every field, writes it into
// the snapshot and notes each breach.
#include "simhost/model/record_checks.h"

#include <cstring>
#include <map>

#include "simhost/model/other_records.h"
#include "simhost/model/record_versions.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

namespace {

using namespace zrk;

class Walk {
  public:
    Walk(std::vector<std::string>* faults, std::string where, std::vector<std::string>* stale = nullptr)
        : faults_(faults), stale_(stale), where_(std::move(where)) {}

    void Fault(const std::string& text) {
        if (faults_ != nullptr) faults_->push_back(where_ + ": " + text);
    }

    void Text(const char* label, const char* text) {
        out_ += label;
        out_ += '=';
        out_ += text != nullptr ? QuoteBytes(std::string_view(text, std::strlen(text))) : "null";
        out_ += ' ';
    }
    void Number(const char* label, uint64_t value) {
        out_ += label;
        out_ += '=' + std::to_string(value) + ' ';
    }
    void Entry(const char* label, const EntryPoint& entry) { Number(label, entry.Bits()); }

    // A count with a null array, or beyond any table, is the host's fault: it walks the array by
    // the count. A pointer beside a count of 0 is never followed, so it is sound for a host; only
    // this part promises null there (`stale_`). Gives whether the array can be read.
    bool Pair(const std::string& context, const char* arrayName, const void* array, const char* countName,
              uint64_t count) {
        Number(countName, count);
        std::string prefix = context.empty() ? "" : context + " ";
        if (count != 0 && array == nullptr) {
            Fault(prefix + arrayName + " is null with " + countName + " " + std::to_string(count));
            return false;
        }
        if (count == 0 && array != nullptr) {
            if (stale_ != nullptr)
                stale_->push_back(where_ + ": " + prefix + countName + " is 0 with a non-null " + arrayName);
            return false;
        }
        if (count > kMostElements) {
            Fault(prefix + countName + " " + std::to_string(count) + " is beyond any table; not read");
            return false;
        }
        return count != 0;
    }

    void Attributes(const std::string& context, const AttributeDefinition* attributes, uint64_t count) {
        if (!Pair(context, "attributes", attributes, "attributeCount", count)) return;
        for (uint64_t i = 0; i < count; ++i) {
            AttributeDefinition a;
            std::memcpy(&a, &attributes[i], sizeof a);
            Text("attribute", a.name);
            Text("value", a.value);
        }
    }

    void Methods(const char* arrayName, const MethodDefinition* methods, const char* countName,
                 uint64_t count) {
        out_ += arrayName;
        out_ += "{ ";
        if (Pair("", arrayName, methods, countName, count)) {
            std::map<std::string, uint64_t> seen;
            for (uint64_t i = 0; i < count; ++i) {
                MethodDefinition m;
                std::memcpy(&m, &methods[i], sizeof m);
                Entry("function", m.function);
                Entry("setter", m.setter);
                Text("declaration", m.declaration);
                Number("flags", m.flags);
                if (Declared(Member(arrayName, i), m.declaration)) {
                    auto [first, added] = seen.emplace(SignatureKey(m.declaration), i);
                    if (!added) {
                        Fault(Member(arrayName, i) + " " + QuoteBytes(m.declaration) +
                              " declares the same method as " + Member(arrayName, first->second));
                    }
                }
                Attributes(Member(arrayName, i), m.attributes, m.attributeCount);
            }
        }
        out_ += "} ";
    }

    // `dataSize`: the instance data area a standard-accessor field must lie in; none for shared
    // properties and extensions.
    void Properties(const char* arrayName, const PropertyDefinition* properties, const char* countName,
                    uint64_t count, std::optional<uint64_t> dataSize = std::nullopt) {
        out_ += arrayName;
        out_ += "{ ";
        if (Pair("", arrayName, properties, countName, count)) {
            for (uint64_t i = 0; i < count; ++i) {
                PropertyDefinition p;
                std::memcpy(&p, &properties[i], sizeof p);
                Text("name", p.name);
                Text("type", p.type);
                Number("flags", p.flags);
                Entry("getter", p.getter);
                Entry("setter", p.setter);
                Number("offset", static_cast<uint32_t>(p.offset));
                Number("editor", reinterpret_cast<uintptr_t>(p.editor));
                Pair(Member(arrayName, i), "enumEntries", p.enumEntries, "enumCount", p.enumCount);
                if (dataSize) Field(Member(arrayName, i), p, *dataSize);
                Attributes(Member(arrayName, i), p.attributes, p.attributeCount);
            }
        }
        out_ += "} ";
    }

    void Events(const EventDefinition* events, uint64_t count) {
        out_ += "events{ ";
        if (Pair("", "events", events, "eventCount", count)) {
            for (uint64_t i = 0; i < count; ++i) {
                EventDefinition e;
                std::memcpy(&e, &events[i], sizeof e);
                Text("declaration", e.declaration);
                Declared(Member("events", i), e.declaration);
                Attributes(Member("events", i), e.attributes, e.attributeCount);
            }
        }
        out_ += "} ";
    }

    void Constants(const ConstantDefinition* constants, const char* countName, uint64_t count) {
        out_ += "constants{ ";
        if (Pair("", "constants", constants, countName, count)) {
            for (uint64_t i = 0; i < count; ++i) {
                ConstantDefinition c;
                std::memcpy(&c, &constants[i], sizeof c);
                Text("declaration", c.declaration);
                Number("flags", static_cast<uint32_t>(c.reserved2));
                Attributes(Member("constants", i), c.attributes, c.attributeCount);
            }
        }
        out_ += "} ";
    }

    void Delegates(const DelegateDefinition* delegates, uint64_t count) {
        out_ += "delegates{ ";
        if (Pair("", "delegates", delegates, "delegateCount", count)) {
            for (uint64_t i = 0; i < count; ++i) {
                DelegateDefinition d;
                std::memcpy(&d, &delegates[i], sizeof d);
                Text("declaration", d.declaration);
                Number("flags", d.flags);
                Declared(Member("delegates", i), d.declaration);
                Attributes(Member("delegates", i), d.attributes, d.attributeCount);
            }
        }
        out_ += "} ";
    }

    void Enums(const EnumDefinition* enums, uint64_t count) {
        out_ += "enums{ ";
        if (Pair("", "enums", enums, "enumCount", count)) {
            for (uint64_t i = 0; i < count; ++i) Enum(Member("enums", i), ReadEnum(&enums[i]));
        }
        out_ += "} ";
    }

    // `context` names the enum within its record ("enums[0] "), empty for an enum record.
    void Enum(const std::string& context, const EnumRecord& e) {
        Text("name", e.name);
        Text("type", e.type);
        Number("flags", e.flags);
        Texts(context, "entries", e.entries, "entryCount", e.entryCount);
        Attributes(context, e.attributes, e.attributeCount);
    }

    void Structures(const StructureRecord* structures, uint64_t count) {
        out_ += "structures{ ";
        if (Pair("", "structures", structures, "structureCount", count)) {
            for (uint64_t i = 0; i < count; ++i)
                Structure(Member("structures", i), ReadStructure(&structures[i]));
        }
        out_ += "} ";
    }

    void Structure(const std::string& context, const StructureRecord& s) {
        Text("name", s.name);
        Number("flags", s.flags);
        Texts(context, "fields", s.fields, "fieldCount", s.fieldCount);
        Attributes(context, s.attributes, s.attributeCount);
    }

    void Control(const ControlRecord& c, std::optional<int32_t> expectedVersion) {
        Stamp(c.version, expectedVersion);
        Number("control version", c.version);
        Text("name", c.name);
        Number("dataSize", c.dataSize);
        Number("flags", c.flags);
        Number("toolbarPicture", c.toolbarPicture);
        Number("toolbarPictureDown", c.toolbarPictureDown);
        Number("defaultWidth", c.defaultWidth);
        Number("defaultHeight", c.defaultHeight);
        Properties("properties", c.properties, "propertyCount", c.propertyCount, c.dataSize);
        Methods("methods", c.methods, "methodCount", c.methodCount);
        Events(c.events, c.eventCount);
        Number("behaviour", reinterpret_cast<uintptr_t>(c.behaviour));
        Pair("", "eventInstances", c.eventInstances, "eventInstanceCount", c.eventInstanceCount);
        Text("interfaces", c.interfaces);
        Attributes("", c.attributes, c.attributeCount);
        Constants(c.constants, "constantCount", c.constantCount);
        if (ControlRecordSize(c.version) == sizeof c) {
            Properties("sharedProperties", c.sharedProperties, "sharedPropertyCount", c.sharedPropertyCount);
            Methods("sharedMethods", c.sharedMethods, "sharedMethodCount", c.sharedMethodCount);
            Delegates(c.delegates, c.delegateCount);
            Enums(c.enums, c.enumCount);
        }
    }

    void Interface(const InterfaceRecord& r, std::optional<int32_t> expectedVersion) {
        Stamp(r.version, expectedVersion);
        Number("interface version", r.version);
        Text("name", r.name);
        Methods("methods", r.methods, "methodCount", r.methodCount);
        Attributes("", r.attributes, r.attributeCount);
    }

    // A declaration the host's compiler refuses; gives whether it was taken.
    bool Declared(const std::string& member, const char* declaration) {
        if (declaration == nullptr) {
            Fault(member + " has a null declaration");
            return false;
        }
        std::string fault = DeclarationFault(declaration);
        if (!fault.empty()) Fault(member + " " + QuoteBytes(declaration) + " does not compile: " + fault);
        return fault.empty();
    }

    // A field the standard accessor reads and writes lies within the data area, in its type's width.
    void Field(const std::string& member, const PropertyDefinition& p, uint64_t dataSize) {
        if (!IsStandardAccessor(p.getter) && !IsStandardAccessor(p.setter)) return;
        size_t width = FieldWidth(p.type != nullptr ? p.type : "");
        if (p.offset < 0 || static_cast<uint64_t>(p.offset) + width > dataSize) {
            Fault(member + " " + QuoteBytes(p.name != nullptr ? p.name : "(null)") + ": field of " +
                  std::to_string(width) + " bytes at offset " + std::to_string(p.offset) +
                  " lies outside the data area of " + std::to_string(dataSize) + " bytes");
        }
    }

    // An array of texts (structure fields, enum entries), each of which must be there.
    void Texts(const std::string& context, const char* arrayName, const char* const* texts,
               const char* countName, uint64_t count) {
        if (!Pair(context, arrayName, texts, countName, count)) return;
        for (uint64_t i = 0; i < count; ++i) {
            const char* text = nullptr;
            std::memcpy(&text, &texts[i], sizeof text);
            Text(arrayName, text);
            if (text == nullptr)
                Fault((context.empty() ? "" : context + " ") + Member(arrayName, i) + " is null");
        }
    }

    void Stamp(uint32_t version, std::optional<int32_t> expectedVersion) {
        if (expectedVersion && version != static_cast<uint32_t>(*expectedVersion)) {
            Fault("version " + std::to_string(version) + ", expected " + std::to_string(*expectedVersion));
        }
    }

    void Absent(RegistrationKind kind, uint32_t version) {
        for (const VersionedField& field : AbsentFields(kind, version)) {
            out_ += field.name;
            out_ += "=absent ";
        }
    }

    void Class(const ClassDefinition* record, bool extension, std::optional<int32_t> expectedVersion) {
        const ClassDefinition c = ReadClassRecord(record);
        const bool withDelegatesAndEnums = RecordSize(RegistrationKind::kClass, c.version) == sizeof c;
        if (expectedVersion && c.version != static_cast<uint32_t>(*expectedVersion)) {
            Fault("version " + std::to_string(c.version) + ", expected " + std::to_string(*expectedVersion));
        }
        Number(extension ? "extension version" : "class version", c.version);
        Text("name", c.name);
        Text("superName", c.superName);
        Number("dataSize", c.dataSize);
        Number("forSystemUse", c.forSystemUse);
        Entry("constructor", c.constructor);
        Entry("destructor", c.destructor);
        Number("flags", c.flags);
        Properties("properties", c.properties, "propertyCount", c.propertyCount,
                   extension ? std::nullopt : std::optional<uint64_t>(c.dataSize));
        Methods("methods", c.methods, "methodCount", c.methodCount);
        Events(c.events, c.eventCount);
        Pair("", "eventInstances", c.eventInstances, "eventInstanceCount", c.eventInstanceCount);
        Attributes("", c.attributes, c.attributeCount);
        Constants(c.constants, "constantCount", c.constantCount);
        Properties("sharedProperties", c.sharedProperties, "sharedPropertyCount", c.sharedPropertyCount);
        Methods("sharedMethods", c.sharedMethods, "sharedMethodCount", c.sharedMethodCount);
        if (withDelegatesAndEnums) {
            Delegates(c.delegates, c.delegateCount);
            Enums(c.enums, c.enumCount);
        }
        Absent(extension ? RegistrationKind::kExtension : RegistrationKind::kClass, c.version);
    }

    void Module(const ModuleDefinition* record, std::optional<int32_t> expectedVersion) {
        const ModuleDefinition m = ReadModuleRecord(record);
        const size_t size = RecordSize(RegistrationKind::kModule, m.version);
        if (expectedVersion && m.version != static_cast<uint32_t>(*expectedVersion)) {
            Fault("version " + std::to_string(m.version) + ", expected " + std::to_string(*expectedVersion));
        }
        Number("module version", m.version);
        Text("name", m.name);
        if (size > offsetof(ModuleDefinition, flags)) Number("flags", m.flags);
        Methods("methods", m.methods, "methodCount", m.methodCount);
        Constants(m.constants, "constantCount", m.constantCount);
        Properties("properties", m.properties, "propertyCount", m.propertyCount);
        Structures(static_cast<const StructureRecord*>(m.structures), m.structureCount);
        Enums(m.enums, m.enumCount);
        Attributes("", m.attributes, m.attributeCount);
        if (size > offsetof(ModuleDefinition, delegates)) Delegates(m.delegates, m.delegateCount);
        Absent(RegistrationKind::kModule, m.version);
    }

    std::string Take() { return std::move(out_); }

  private:
    static std::string Member(const char* arrayName, uint64_t index) {
        return std::string(arrayName) + "[" + std::to_string(index) + "]";
    }

    std::vector<std::string>* faults_;
    std::vector<std::string>* stale_;
    std::string where_;
    std::string out_;
};

void WalkRecord(Walk& walk, RegistrationKind kind, const void* record,
                std::optional<int32_t> expectedVersion) {
    if (record == nullptr) return;
    if (kind == RegistrationKind::kModule) {
        walk.Module(static_cast<const ModuleDefinition*>(record), expectedVersion);
    } else {
        walk.Class(static_cast<const ClassDefinition*>(record), kind == RegistrationKind::kExtension,
                   expectedVersion);
    }
}

void WalkOther(Walk& walk, OtherLayout layout, const void* record, std::optional<int32_t> expectedVersion) {
    if (record == nullptr) return;
    switch (layout) {
        case OtherLayout::kControl:
            walk.Control(ReadControl(record), expectedVersion);
            break;
        case OtherLayout::kInterface:
            walk.Interface(ReadInterface(record), expectedVersion);
            break;
        case OtherLayout::kStructure:
            walk.Structure("", ReadStructure(record));
            break;
        case OtherLayout::kEnum:
            walk.Enum("", ReadEnum(record));
            break;
        case OtherLayout::kUnread:
            break;
    }
}

}  // namespace

std::vector<std::string> CheckOtherRecord(OtherLayout layout, const void* record,
                                          std::optional<int32_t> expectedVersion, const std::string& where) {
    std::vector<std::string> faults;
    Walk walk(&faults, where);
    WalkOther(walk, layout, record, expectedVersion);
    return faults;
}

std::string SnapshotOtherRecord(OtherLayout layout, const void* record) {
    Walk walk(nullptr, "");
    WalkOther(walk, layout, record, std::nullopt);
    return walk.Take();
}

std::vector<std::string> StalePointers(RegistrationKind kind, const void* record, const std::string& where) {
    std::vector<std::string> stale;
    Walk walk(nullptr, where, &stale);
    WalkRecord(walk, kind, record, std::nullopt);
    return stale;
}

std::vector<std::string> CheckRecord(RegistrationKind kind, const void* record,
                                     std::optional<int32_t> expectedVersion, const std::string& where) {
    std::vector<std::string> faults;
    Walk walk(&faults, where);
    WalkRecord(walk, kind, record, expectedVersion);
    return faults;
}

std::string SnapshotRecord(RegistrationKind kind, const void* record) {
    Walk walk(nullptr, "");
    WalkRecord(walk, kind, record, std::nullopt);
    return walk.Take();
}

std::string RecordName(RegistrationKind kind, const void* record) {
    if (record == nullptr) return "(null record)";
    const char* name = nullptr;
    if (kind == RegistrationKind::kModule) {
        std::memcpy(&name, static_cast<const char*>(record) + offsetof(ModuleDefinition, name), sizeof name);
    } else {
        std::memcpy(&name, static_cast<const char*>(record) + offsetof(ClassDefinition, name), sizeof name);
    }
    return name != nullptr ? name : "(null)";
}

}  // namespace zrkhost::model
