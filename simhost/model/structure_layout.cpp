// Laying out a registered structure (simhost/model/structure_layout.h) from the copies the host
// kept of the records as it accepted them (simhost/model/record_copy.h), which hold every array
// only as far as a count the host follows. A record without a name is no structure or enum of any
// name; a null field, the registration's fault, leaves its structure without a layout.
#include "simhost/model/structure_layout.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <variant>

#include "simhost/model/record_copy.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The latest module registered under that name, in any case, or null.
const Registration* FindModule(const Host& host, std::string_view name) {
    // The search doesn't stop at a match, so a later registration replaces an earlier one.
    // Registrations without a copy are passed over, so the caller can use the copy of the module
    // it gets without a test.
    const Registration* found = nullptr;
    for (const Registration& r : host.registrations()) {
        if (r.kind == RegistrationKind::kModule && r.copy != nullptr && EqualsIgnoringCase(r.name, name))
            found = &r;
    }
    return found;
}

// An enum record's type; its empty type is Integer.
std::string TypeOfEnum(const EnumCopy& e) {
    return e.type && !e.type->empty() ? *e.type : "Integer";
}

// The type of an enum by name, where a structure's field can name one: bare, one of the
// structure's own module or one registered alone (PluginRegisterEnum); as Owner.Name, a module's
// or a class's. None when there is no such enum.
std::optional<std::string> EnumType(const Host& host, const RecordCopy* module, std::string_view name) {
    std::optional<std::string> found;
    // look overwrites found at each match, so the last enum of a name wins within a list, and
    // across lists when several owners match.
    auto look = [&](const std::vector<EnumCopy>& enums, std::string_view wanted) {
        for (const EnumCopy& e : enums) {
            if (e.name && EqualsIgnoringCase(*e.name, wanted)) found = TypeOfEnum(e);
        }
    };
    // The name is split at its first dot: "Net.Mode" looks for the enum Mode in a module or class
    // Net. A dotted name that isn't found there ends as none and is never tried as a bare one.
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        for (const Registration& r : host.registrations()) {
            if (r.copy == nullptr || !EqualsIgnoringCase(r.name, name.substr(0, dot))) continue;
            if (r.kind == RegistrationKind::kModule || r.kind == RegistrationKind::kClass)
                look(r.copy->enums.elements, name.substr(dot + 1));
        }
        return found;
    }
    // The structure's own module comes first, so its enum hides one of the same name that was
    // registered alone.
    if (module != nullptr) {
        look(module->enums.elements, name);
        if (found) return found;
    }
    for (const OtherRegistration& r : host.otherRegistrations()) {
        if (r.copy == nullptr || r.entry != "PluginRegisterEnum" || !r.name ||
            !EqualsIgnoringCase(*r.name, name))
            continue;
        if (const auto* e = std::get_if<EnumCopy>(&r.copy->record)) found = TypeOfEnum(*e);
    }
    return found;
}

// N of a "String * N" type, or none for another type.
std::optional<size_t> FixedStringLength(std::string_view type) {
    // Only the first six characters are compared here; a type such as "StringList" passes and is
    // turned away below, where a '*' is required.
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
    // The loop stops once the length passes kMostStructureBytes, which keeps the number from
    // overflowing. If digits are left over at that point the result is none; otherwise the
    // excessive length is returned and LayOut refuses it.
    for (; i < type.size() && std::isdigit(static_cast<unsigned char>(type[i])) &&
           length <= kMostStructureBytes;
         ++i, ++digits) {
        length = length * 10 + static_cast<size_t>(type[i] - '0');
    }
    // At least one digit is needed and nothing may follow the number, not even a blank: "String *
    // 20" and "string*20" give 20, "String *" and "String * 20 " give none.
    if (digits == 0 || i != type.size()) return std::nullopt;
    return length;
}

Result<StructureLayout> LayOut(const Host& host, const StructureCopy& record, const RecordCopy* module,
                               std::string name) {
    StructureLayout layout;
    layout.name = std::move(name);
    // The states are checked before the fields are read, since in both refused cases the count
    // promises fields that elements doesn't hold.
    if (record.fields.State() == ArrayState::kNullWithCount)
        return Refused(layout.name + " has no fields to lay out: its record counts " +
                       std::to_string(record.fields.count) + " and holds none");
    if (record.fields.State() == ArrayState::kBeyondLimit) {
        return Refused(layout.name + " counts " + std::to_string(record.fields.count) +
                       " fields, more than the host reads");
    }
    // The structure's alignment is that of its widest-aligned field. It starts at 1, so a
    // structure without fields gets size 0 and the rounding at the end never divides by zero.
    size_t alignment = 1;
    for (const RecordText& text : record.fields.elements) {
        if (!text) return Refused(layout.name + " has a null field");
        const Declaration declaration = ParseDeclaration(*text);
        const std::string what = layout.name + " field " + QuoteBytes(*text);
        StructureField field{
            .name = declaration.name, .type = declaration.resultType, .native = NativeType::kNone};
        // Fixed-length strings keep this alignment of 1, so they follow the field before them
        // without padding.
        size_t fieldAlignment = 1;
        std::optional<std::string> enumType;
        // An opening parenthesis anywhere in the field, as an array or a method would have, is
        // refused before the type is looked at.
        if (text->find('(') != std::string::npos || declaration.resultType.empty()) {
            return Refused(what + " is not a declaration the host lays out (Name as Type)");
        } else if (std::optional<size_t> length = FixedStringLength(field.type)) {
            if (*length == 0 || *length > kMostStructureBytes)
                return Refused(what + " is a fixed-length string of no length the host lays out");
            field.size = *length;
        } else if (NativeTypeOf(field.type) != NativeType::kReference) {
            field.native = NativeTypeOf(field.type);
            // An intrinsic type is aligned to its own width. That width has to be at least 1,
            // because the rounding below divides by it.
            field.size = fieldAlignment = FieldWidth(field.type);
        } else if ((enumType = EnumType(host, module, field.type)) &&
                   NativeTypeOf(*enumType) != NativeType::kReference) {
            field.native = NativeTypeOf(*enumType);
            field.size = fieldAlignment = FieldWidth(*enumType);
        } else {
            return Refused(what +
                           " has no size the host knows: a structure holds the intrinsic types, "
                           "String * N and enums, no reference");
        }
        // The offset is rounded up to a multiple of the field's alignment: an Int32 after an Int8
        // goes from 1 to (1 + 3) / 4 * 4 = 4, and the size becomes 8.
        layout.size = (layout.size + fieldAlignment - 1) / fieldAlignment * fieldAlignment;
        field.offset = layout.size;
        layout.size += field.size;
        // Checking after each field keeps the running size small, so the sums can't overflow
        // however many fields the record has.
        if (layout.size > kMostStructureBytes)
            return Refused(layout.name + " is larger than the " + std::to_string(kMostStructureBytes) +
                           " bytes the host lays out");
        alignment = std::max(alignment, fieldAlignment);
        layout.fields.push_back(std::move(field));
    }
    // Padding at the end brings the size to a multiple of the alignment, so that elements laid
    // back to back in an array stay aligned: an Int32 and an Int8 take 5 bytes and are rounded up
    // to 8.
    layout.size = (layout.size + alignment - 1) / alignment * alignment;
    return layout;
}

}  // namespace

Result<StructureLayout> LayOutStructure(const Host& host, std::string_view name) {
    const StructureCopy* found = nullptr;
    const RecordCopy* module = nullptr;
    std::string named;
    // A dotted name is sought only among a module's structures, a bare one only among those
    // registered alone. For a bare name module stays null, so its fields can't name a module's
    // enum without the owner.
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        if (const Registration* registration = FindModule(host, name.substr(0, dot))) {
            module = registration->copy.get();
            for (const StructureCopy& s : module->structures.elements) {
                if (s.name && EqualsIgnoringCase(*s.name, name.substr(dot + 1))) found = &s;
            }
            // The layout bears the names as registered, not as asked for, so differing case in the
            // request doesn't show.
            if (found != nullptr) named = registration->name + "." + *found->name;
        }
    } else {
        for (const OtherRegistration& r : host.otherRegistrations()) {
            if (r.copy == nullptr || r.entry != "PluginRegisterStructure" || !r.name ||
                !EqualsIgnoringCase(*r.name, name))
                continue;
            if (const auto* s = std::get_if<StructureCopy>(&r.copy->record)) {
                // The loop goes on, so the latest structure registered under the name is the one
                // laid out.
                found = s;
                named = *r.name;
            }
        }
    }
    if (found == nullptr) return Refused("no registered structure " + Quoted(name));
    return LayOut(host, *found, module, named);
}

}  // namespace zrkhost::model
