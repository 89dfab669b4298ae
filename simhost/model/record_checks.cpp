// The record walk behind CheckRecord and SnapshotRecord: one pass reads every field, writes it into
// the snapshot and notes each breach.
#include "simhost/model/record_checks.h"

#include <cstring>

#include "simhost/model/record_versions.h"
#include "simhost/text/text_format.h"

namespace simhost {
namespace {

using namespace zrk;

class Walk {
  public:
    Walk(std::vector<std::string>* faults, std::string where) : faults_(faults), where_(std::move(where)) {}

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

    // The pair rule: a count of zero goes with null, any other count with an array. Gives whether
    // the array can be read.
    bool Pair(const std::string& context, const char* arrayName, const void* array, const char* countName,
              uint64_t count) {
        Number(countName, count);
        std::string prefix = context.empty() ? "" : context + " ";
        if (count != 0 && array == nullptr) {
            Fault(prefix + arrayName + " is null with " + countName + " " + std::to_string(count));
            return false;
        }
        if (count == 0 && array != nullptr) {
            Fault(prefix + countName + " is 0 with a non-null " + arrayName);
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
            for (uint64_t i = 0; i < count; ++i) {
                MethodDefinition m;
                std::memcpy(&m, &methods[i], sizeof m);
                Entry("function", m.function);
                Entry("setter", m.setter);
                Text("declaration", m.declaration);
                Number("flags", m.flags);
                Attributes(Member(arrayName, i), m.attributes, m.attributeCount);
            }
        }
        out_ += "} ";
    }

    void Properties(const char* arrayName, const PropertyDefinition* properties, const char* countName,
                    uint64_t count) {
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
                Attributes(Member("delegates", i), d.attributes, d.attributeCount);
            }
        }
        out_ += "} ";
    }

    void Enums(const EnumDefinition* enums, uint64_t count) {
        out_ += "enums{ ";
        if (Pair("", "enums", enums, "enumCount", count)) {
            for (uint64_t i = 0; i < count; ++i) {
                unsigned char raw[sizeof(EnumDefinition)];
                std::memcpy(raw, &enums[i], sizeof raw);
                for (unsigned char byte : raw) out_ += HexFlags(byte) + ",";
                out_ += ' ';
            }
        }
        out_ += "} ";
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
        Properties("properties", c.properties, "propertyCount", c.propertyCount);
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
        Pair("", "structures", m.structures, "structureCount", m.structureCount);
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

}  // namespace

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

}  // namespace simhost
