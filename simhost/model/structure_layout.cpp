// Laying out a registered structure (simhost/model/structure_layout.h). The records are read as
// the checks read them: a module through its version's layout, every array only as far as a count
// the host follows (record_checks.h). A record without a name is no structure or enum of any name;
// a null field, the registration's fault, leaves its structure without a layout.
#include "simhost/model/structure_layout.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "simhost/model/other_records.h"
#include "simhost/model/record_checks.h"
#include "simhost/model/record_versions.h"
#include "simhost/text/text_format.h"

namespace simhost {
namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Each element of an array of records the host follows: none beyond a count it would not read.
template <typename Record, typename Visit>
void EachRecord(const void* array, uint64_t count, Visit visit) {
    if (array == nullptr || count > kMostElements) return;
    for (uint64_t i = 0; i < count; ++i) visit(static_cast<const unsigned char*>(array) + i * sizeof(Record));
}

// The latest module registered under that name, in any case, or null.
const Registration* FindModule(const Host& host, std::string_view name) {
    const Registration* found = nullptr;
    for (const Registration& r : host.registrations()) {
        if (r.kind == RegistrationKind::kModule && EqualsIgnoringCase(r.name, name)) found = &r;
    }
    return found;
}

// An enum record's type; its empty type is Integer.
std::string TypeOfEnum(const EnumRecord& e) {
    return e.type != nullptr && *e.type != '\0' ? e.type : "Integer";
}

// The type of an enum by name, where a structure's field can name one: bare, one of the
// structure's own module or one registered alone (PluginRegisterEnum); as Owner.Name, a module's
// or a class's. None when there is no such enum.
std::optional<std::string> EnumType(const Host& host, const void* module, std::string_view name) {
    std::optional<std::string> found;
    auto look = [&](const void* enums, uint64_t count, std::string_view wanted) {
        EachRecord<EnumRecord>(enums, count, [&](const void* record) {
            const EnumRecord e = ReadEnum(record);
            if (e.name != nullptr && EqualsIgnoringCase(e.name, wanted)) found = TypeOfEnum(e);
        });
    };
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        for (const Registration& r : host.registrations()) {
            if (!EqualsIgnoringCase(r.name, name.substr(0, dot))) continue;
            if (r.kind == RegistrationKind::kModule) {
                const zrk::ModuleDefinition m = ReadModuleRecord(r.record);
                look(m.enums, m.enumCount, name.substr(dot + 1));
            } else if (r.kind == RegistrationKind::kClass) {
                const zrk::ClassDefinition c = ReadClassRecord(r.record);
                look(c.enums, c.enumCount, name.substr(dot + 1));
            }
        }
        return found;
    }
    if (module != nullptr) {
        const zrk::ModuleDefinition m = ReadModuleRecord(module);
        look(m.enums, m.enumCount, name);
        if (found) return found;
    }
    for (const OtherRegistration& r : host.otherRegistrations()) {
        if (r.read && r.entry == "PluginRegisterEnum" && r.name && EqualsIgnoringCase(*r.name, name))
            found = TypeOfEnum(ReadEnum(r.record));
    }
    return found;
}

// N of a "String * N" type, or none for another type.
std::optional<size_t> FixedStringLength(std::string_view type) {
    if (type.size() < 6 || !EqualsIgnoringCase(type.substr(0, 6), "String")) return std::nullopt;
    size_t i = 6;
    auto blanks = [&] {
        while (i < type.size() && std::isspace(static_cast<unsigned char>(type[i]))) ++i;
    };
    blanks();
    if (i == type.size() || type[i] != '*') return std::nullopt;
    ++i;
    blanks();
    size_t length = 0;
    size_t digits = 0;
    for (; i < type.size() && std::isdigit(static_cast<unsigned char>(type[i])) &&
           length <= kMostStructureBytes;
         ++i, ++digits) {
        length = length * 10 + static_cast<size_t>(type[i] - '0');
    }
    if (digits == 0 || i != type.size()) return std::nullopt;
    return length;
}

StructureLayout LayOut(const Host& host, const StructureRecord& record, const void* module,
                       std::string name) {
    StructureLayout layout;
    layout.name = std::move(name);
    if (record.fields == nullptr && record.fieldCount != 0)
        throw UsageError(layout.name + " has no fields to lay out: its record counts " +
                         std::to_string(record.fieldCount) + " and holds none");
    if (record.fieldCount > kMostElements) {
        throw UsageError(layout.name + " counts " + std::to_string(record.fieldCount) +
                         " fields, more than the host reads");
    }
    size_t alignment = 1;
    for (uint64_t i = 0; i < record.fieldCount; ++i) {
        const char* text = record.fields[i];
        if (text == nullptr) throw UsageError(layout.name + " has a null field");
        const Declaration declaration = ParseDeclaration(text);
        const std::string what = layout.name + " field " + QuoteBytes(text);
        StructureField field{
            .name = declaration.name, .type = declaration.resultType, .native = NativeType::kNone};
        size_t fieldAlignment = 1;
        std::optional<std::string> enumType;
        if (std::string_view(text).find('(') != std::string_view::npos || declaration.resultType.empty()) {
            throw UsageError(what + " is not a declaration the host lays out (Name as Type)");
        } else if (std::optional<size_t> length = FixedStringLength(field.type)) {
            if (*length == 0 || *length > kMostStructureBytes)
                throw UsageError(what + " is a fixed-length string of no length the host lays out");
            field.size = *length;
        } else if (NativeTypeOf(field.type) != NativeType::kReference) {
            field.native = NativeTypeOf(field.type);
            field.size = fieldAlignment = FieldWidth(field.type);
        } else if ((enumType = EnumType(host, module, field.type)) &&
                   NativeTypeOf(*enumType) != NativeType::kReference) {
            field.native = NativeTypeOf(*enumType);
            field.size = fieldAlignment = FieldWidth(*enumType);
        } else {
            throw UsageError(what +
                             " has no size the host knows: a structure holds the intrinsic types, "
                             "String * N and enums, no reference");
        }
        layout.size = (layout.size + fieldAlignment - 1) / fieldAlignment * fieldAlignment;
        field.offset = layout.size;
        layout.size += field.size;
        if (layout.size > kMostStructureBytes)
            throw UsageError(layout.name + " is larger than the " + std::to_string(kMostStructureBytes) +
                             " bytes the host lays out");
        alignment = std::max(alignment, fieldAlignment);
        layout.fields.push_back(std::move(field));
    }
    layout.size = (layout.size + alignment - 1) / alignment * alignment;
    return layout;
}

}  // namespace

StructureLayout LayOutStructure(const Host& host, std::string_view name) {
    std::optional<StructureRecord> found;
    const void* module = nullptr;
    std::string named;
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        if (const Registration* registration = FindModule(host, name.substr(0, dot))) {
            module = registration->record;
            const zrk::ModuleDefinition m = ReadModuleRecord(module);
            EachRecord<StructureRecord>(m.structures, m.structureCount, [&](const void* record) {
                const StructureRecord s = ReadStructure(record);
                if (s.name != nullptr && EqualsIgnoringCase(s.name, name.substr(dot + 1))) found = s;
            });
            if (found) named = registration->name + "." + found->name;
        }
    } else {
        for (const OtherRegistration& r : host.otherRegistrations()) {
            if (r.read && r.entry == "PluginRegisterStructure" && r.name &&
                EqualsIgnoringCase(*r.name, name)) {
                found = ReadStructure(r.record);
                named = *r.name;
            }
        }
    }
    if (!found) throw UsageError("no registered structure " + Quoted(name));
    return LayOut(host, *found, module, named);
}

}  // namespace simhost
