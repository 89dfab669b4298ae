// The host's checks of a registered record, on its copy: one pass over every array in record order
// notes each breach and each pointer left beside a count of 0.
#include "simhost/model/record_checks.h"

#include <map>

#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

namespace {

// Walks one record's copy and sorts what it finds into two lists, either of which may be absent:
// breaches go to `faults_`, pointers beside a count of 0 to `stale_`. One walk thus serves both
// CheckRecord and StalePointers, and a new array added to it is covered by both. The lists belong
// to the caller and must outlive the Judge.
class Judge {
  public:
    Judge(std::vector<std::string>* faults, std::string where, std::vector<std::string>* stale = nullptr)
        : faults_(faults), stale_(stale), where_(std::move(where)) {}

    // Callers build their text whether or not it is kept; without a fault list it is dropped here.
    void Fault(const std::string& text) {
        if (faults_ != nullptr) faults_->push_back(where_ + ": " + text);
    }

    // A count with a null array, or beyond any table, is the host's fault: it walks the array by
    // the count. A pointer beside a count of 0 is never followed, so it is sound for a host; only
    // this part promises null there (`stale_`).
    void Pair(const std::string& context, const char* arrayName, const PairCopy& pair,
              const char* countName) {
        // The context places a nested array within its record: "enums[0] entries is null with
        // entryCount 3". For the record's own arrays it is empty and adds no space.
        std::string prefix = context.empty() ? "" : context + " ";
        switch (pair.State()) {
            case ArrayState::kNullWithCount:
                Fault(prefix + arrayName + " is null with " + countName + " " + std::to_string(pair.count));
                break;
            case ArrayState::kStale:
                if (stale_ != nullptr)
                    stale_->push_back(where_ + ": " + prefix + countName + " is 0 with a non-null " +
                                      arrayName);
                break;
            case ArrayState::kBeyondLimit:
                // Only the count is reported. The loops that follow a Pair call run over the
                // copied elements, never up to the count, so a wild count cannot lead them astray.
                Fault(prefix + countName + " " + std::to_string(pair.count) +
                      " is beyond any table; not read");
                break;
            case ArrayState::kEmpty:
            case ArrayState::kReadable:
                break;
        }
    }

    void Attributes(const std::string& context, const ArrayCopy<AttributeCopy>& attributes) {
        Pair(context, "attributes", attributes, "attributeCount");
    }

    void Methods(const char* arrayName, const ArrayCopy<MethodCopy>& methods, const char* countName) {
        Pair("", arrayName, methods, countName);
        // Made anew for each array, so a method and a shared method with the same signature do not
        // clash.
        std::map<std::string, uint64_t> seen;
        for (uint64_t i = 0; i < methods.elements.size(); ++i) {
            const MethodCopy& m = methods.elements[i];
            // Declared must come first: it turns away a null declaration, which could not be
            // dereferenced below, and one that does not compile, which is not compared with the
            // others.
            if (Declared(Member(arrayName, i), m.declaration)) {
                // emplace leaves an existing entry alone, so every repeat is reported against the
                // first: with the same signature at 0, 2 and 5, both methods[2] and methods[5]
                // name methods[0].
                auto [first, added] = seen.emplace(SignatureKey(*m.declaration), i);
                if (!added) {
                    Fault(Member(arrayName, i) + " " + QuoteBytes(*m.declaration) +
                          " declares the same method as " + Member(arrayName, first->second));
                }
            }
            // Outside the test above, so that a method with a refused declaration still has its
            // attributes checked.
            Attributes(Member(arrayName, i), m.attributes);
        }
    }

    // `dataSize`: the instance data area a standard-accessor field must lie in; none for shared
    // properties and extensions.
    void Properties(const char* arrayName, const ArrayCopy<PropertyCopy>& properties, const char* countName,
                    std::optional<uint64_t> dataSize = std::nullopt) {
        Pair("", arrayName, properties, countName);
        for (uint64_t i = 0; i < properties.elements.size(); ++i) {
            const PropertyCopy& p = properties.elements[i];
            Pair(Member(arrayName, i), "enumEntries", p.enumEntries, "enumCount");
            // Skipped when the caller passes no data size, which is not the same as a size of 0:
            // with 0, any field of non-zero width is a fault.
            if (dataSize) Field(Member(arrayName, i), p, *dataSize);
            Attributes(Member(arrayName, i), p.attributes);
        }
    }

    void Events(const ArrayCopy<EventCopy>& events) {
        Pair("", "events", events, "eventCount");
        for (uint64_t i = 0; i < events.elements.size(); ++i) {
            // The result is not needed: unlike methods, events are not compared with each other
            // for duplicates.
            Declared(Member("events", i), events.elements[i].declaration);
            Attributes(Member("events", i), events.elements[i].attributes);
        }
    }

    void Constants(const ArrayCopy<ConstantCopy>& constants) {
        Pair("", "constants", constants, "constantCount");
        for (uint64_t i = 0; i < constants.elements.size(); ++i)
            Attributes(Member("constants", i), constants.elements[i].attributes);
    }

    void Delegates(const ArrayCopy<DelegateCopy>& delegates) {
        Pair("", "delegates", delegates, "delegateCount");
        for (uint64_t i = 0; i < delegates.elements.size(); ++i) {
            Declared(Member("delegates", i), delegates.elements[i].declaration);
            Attributes(Member("delegates", i), delegates.elements[i].attributes);
        }
    }

    void Enums(const ArrayCopy<EnumCopy>& enums) {
        Pair("", "enums", enums, "enumCount");
        for (uint64_t i = 0; i < enums.elements.size(); ++i) Enum(Member("enums", i), enums.elements[i]);
    }

    // `context` names the enum within its record ("enums[0]"), empty for an enum record.
    void Enum(const std::string& context, const EnumCopy& e) {
        // Entries are only checked for being there; their text and the enum's type are not judged.
        Texts(context, "entries", e.entries, "entryCount");
        Attributes(context, e.attributes);
    }

    void Structures(const ArrayCopy<StructureCopy>& structures) {
        Pair("", "structures", structures, "structureCount");
        for (uint64_t i = 0; i < structures.elements.size(); ++i)
            Structure(Member("structures", i), structures.elements[i]);
    }

    void Structure(const std::string& context, const StructureCopy& s) {
        Texts(context, "fields", s.fields, "fieldCount");
        Attributes(context, s.attributes);
    }

    void Class(RegistrationKind kind, const RecordCopy& c, std::optional<int32_t> expectedVersion) {
        Stamp(c.version, expectedVersion);
        // An extension's own dataSize is not used as a bound: nullopt turns the field check off
        // for all its properties.
        ClassMembers(
            c, kind == RegistrationKind::kExtension ? std::nullopt : std::optional<uint64_t>(c.dataSize));
    }

    // The order of these calls is the order of the texts in the result. Module properties are
    // passed without a data size, so their fields are not bounded.
    void Module(const RecordCopy& m, std::optional<int32_t> expectedVersion) {
        Stamp(m.version, expectedVersion);
        Methods("methods", m.methods, "methodCount");
        Constants(m.constants);
        Properties("properties", m.properties, "propertyCount");
        Structures(m.structures);
        Enums(m.enums);
        Attributes("", m.attributes);
        Delegates(m.delegates);
    }

    // A control's properties are held to its own data size, as a class's are.
    void Control(const ControlCopy& c, std::optional<int32_t> expectedVersion) {
        Stamp(c.version, expectedVersion);
        ClassMembers(c, c.dataSize);
    }

    void Interface(const InterfaceCopy& r, std::optional<int32_t> expectedVersion) {
        Stamp(r.version, expectedVersion);
        Methods("methods", r.methods, "methodCount");
        Attributes("", r.attributes);
    }

  private:
    // A class's and a control's records hold the same members in the same order.
    template <typename Record>
    void ClassMembers(const Record& c, std::optional<uint64_t> dataSize) {
        // Only the instance properties get the data size. The shared ones further down leave it
        // out, so their offsets are not checked.
        Properties("properties", c.properties, "propertyCount", dataSize);
        Methods("methods", c.methods, "methodCount");
        Events(c.events);
        Pair("", "eventInstances", c.eventInstances, "eventInstanceCount");
        Attributes("", c.attributes);
        Constants(c.constants);
        Properties("sharedProperties", c.sharedProperties, "sharedPropertyCount");
        Methods("sharedMethods", c.sharedMethods, "sharedMethodCount");
        Delegates(c.delegates);
        Enums(c.enums);
    }

    static std::string Member(const char* arrayName, uint64_t index) {
        return std::string(arrayName) + "[" + std::to_string(index) + "]";
    }

    // Without an expected version any stamp passes; StalePointers relies on this, as it has none
    // to give.
    void Stamp(uint32_t version, std::optional<int32_t> expectedVersion) {
        if (expectedVersion && version != static_cast<uint32_t>(*expectedVersion)) {
            Fault("version " + std::to_string(version) + ", expected " + std::to_string(*expectedVersion));
        }
    }

    // A declaration the host's compiler refuses; gives whether it was taken.
    bool Declared(const std::string& member, const RecordText& declaration) {
        if (!declaration) {
            Fault(member + " has a null declaration");
            return false;
        }
        // An empty text from DeclarationFault means the declaration was accepted.
        std::string fault = DeclarationFault(*declaration);
        if (!fault.empty()) Fault(member + " " + QuoteBytes(*declaration) + " does not compile: " + fault);
        return fault.empty();
    }

    // A field the standard accessor reads and writes lies within the data area, in its type's width.
    void Field(const std::string& member, const PropertyCopy& p, uint64_t dataSize) {
        // One standard accessor is enough for the check; a property with neither is skipped,
        // whatever its offset.
        if (!zrk::IsStandardAccessor(p.getter) && !zrk::IsStandardAccessor(p.setter)) return;
        size_t width = FieldWidth(p.type.value_or(""));
        // The negative test has to come first: as an unsigned number, offset -4 plus a width of 8
        // would wrap round to 4 and seem to fit. The end may touch the limit: in an area of 16
        // bytes, an 8-byte field at 8 passes and one at 12 ends at 20 and is reported.
        if (p.offset < 0 || static_cast<uint64_t>(p.offset) + width > dataSize) {
            Fault(member + " " + QuoteBytes(Shown(p.name)) + ": field of " + std::to_string(width) +
                  " bytes at offset " + std::to_string(p.offset) + " lies outside the data area of " +
                  std::to_string(dataSize) + " bytes");
        }
    }

    // An array of texts (structure fields, enum entries), each of which must be there.
    void Texts(const std::string& context, const char* arrayName, const ArrayCopy<RecordText>& texts,
               const char* countName) {
        Pair(context, arrayName, texts, countName);
        for (uint64_t i = 0; i < texts.elements.size(); ++i) {
            // Only a null text is a fault; one that is there but empty passes.
            if (!texts.elements[i])
                Fault((context.empty() ? "" : context + " ") + Member(arrayName, i) + " is null");
        }
    }

    // Null when only stale pointers are wanted.
    std::vector<std::string>* faults_;
    // Null when only faults are wanted; Pair then passes over stale pointers in silence.
    std::vector<std::string>* stale_;
    std::string where_;
};

// Modules and classes share the RecordCopy type, so the kind alone decides which members are
// looked at. Every kind other than a module goes to Class, which tells extensions apart itself.
void JudgeRecord(Judge& judge, RegistrationKind kind, const RecordCopy& record,
                 std::optional<int32_t> expectedVersion) {
    if (kind == RegistrationKind::kModule) {
        judge.Module(record, expectedVersion);
    } else {
        judge.Class(kind, record, expectedVersion);
    }
}

}  // namespace

// No stale list is given, so a pointer beside a count of 0 never shows up in this result.
std::vector<std::string> CheckRecord(RegistrationKind kind, const RecordCopy& record,
                                     std::optional<int32_t> expectedVersion, const std::string& where) {
    std::vector<std::string> faults;
    Judge judge(&faults, where);
    JudgeRecord(judge, kind, record, expectedVersion);
    return faults;
}

// The variant holds one alternative at a time, so at most one of these branches runs. Structure
// and enum records have no version field, and the expected version plays no part for them. Their
// context is empty because the record itself is the thing judged, giving "fields[1] is null" with
// no prefix but `where`.
std::vector<std::string> CheckOtherRecord(const OtherRecordCopy& record,
                                          std::optional<int32_t> expectedVersion, const std::string& where) {
    std::vector<std::string> faults;
    Judge judge(&faults, where);
    if (const auto* control = std::get_if<ControlCopy>(&record.record))
        judge.Control(*control, expectedVersion);
    if (const auto* interface = std::get_if<InterfaceCopy>(&record.record))
        judge.Interface(*interface, expectedVersion);
    if (const auto* structure = std::get_if<StructureCopy>(&record.record)) judge.Structure("", *structure);
    if (const auto* enumeration = std::get_if<EnumCopy>(&record.record)) judge.Enum("", *enumeration);
    return faults;
}

// The same walk as CheckRecord, with the lists the other way round: all faults, such as a
// declaration that does not compile, are dropped, and the texts come in walk order, nested arrays
// included.
std::vector<std::string> StalePointers(RegistrationKind kind, const RecordCopy& record,
                                       const std::string& where) {
    std::vector<std::string> stale;
    Judge judge(nullptr, where, &stale);
    JudgeRecord(judge, kind, record, std::nullopt);
    return stale;
}

}  // namespace zrkhost::model
