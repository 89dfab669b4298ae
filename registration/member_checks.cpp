/*
 * Reads the member arrays of a record and logs each fault it finds, leaving the record unchanged.
 * Kinds known by a declaration share one template, steered by a table of texts and an overloaded
 * test per kind; properties have a walk of their own because their accessors, types and offsets
 * depend on each other. Both walks pass an element's attributes on to the same attribute check. No
 * result goes back to the caller, so a fault cannot stop a registration from here.
 */
#include "registration/member_checks.h"

#include "diagnostics/ascii_case.h"
#include "diagnostics/debug_log.h"
#include "registration/check_tables.h"
#include "registration/pair_rule.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

// An element's own attribute pair follows the pair rule like the arrays of its owner.
template <typename Member>
bool AttributePairBroken(const Member& member) {
    // The default limit of 1000 applies. A count of 1500 with a pointer set therefore draws the
    // line for a wrong count, yet the attributes are still read, because reading stops only above
    // kMemberCountLimit.
    return !PairIsConsistent(member.attributes, member.attributeCount);
}

// Methods, constants, events and delegates are known by their declaration, and their checks
// differ only in these texts and, for methods and delegates, in one check of their own.
struct DeclaredMemberTexts {
    // Being consteval, this runs only while compiling. The letters stand for the arguments
    // CheckDeclaredMembers passes, in their order: "ssd" is owner, declaration and count. Changing
    // a DebugLog call there means changing the letters here and the texts in all four tables.
    consteval DeclaredMemberTexts(const char* outOfRange, const char* missingArray,
                                  const char* nilDeclaration, const char* ownFault,
                                  const char* wrongAttributeCount)
        : countOutOfRange(outOfRange),
          arrayMissing(missingArray),
          declarationMissing(nilDeclaration),
          ownCheck(ownFault),
          attributePairBroken(wrongAttributeCount) {
        if (!HasConversions(outOfRange, "sd") ||
            (missingArray != nullptr && !HasConversions(missingArray, "sd")) ||
            !HasConversions(nilDeclaration, "sd") ||
            (ownFault != nullptr && !HasConversions(ownFault, "ss")) ||
            !HasConversions(wrongAttributeCount, "ssd")) {
            RowDoesNotFitItsCheck();
        }
    }

    const char* countOutOfRange;      // owner, count
    const char* arrayMissing;         // owner, 0; null: a missing array gets no line of its own
    const char* declarationMissing;   // owner, index
    const char* ownCheck;             // owner, declaration; null for none
    const char* attributePairBroken;  // owner, declaration, attributeCount
};

// The array-missing text takes a number where the index would be, and the check passes 0 for it,
// so a missing array reads as if element 0 were NULL.
constinit const DeclaredMemberTexts kMethodTexts{
    "Error: method count out of range for %s: %d.", "Error: method %s.%d is NULL.",
    "Error: The method %s.%d has nil declaration.", "Error: The method %s.%s has nil function.",
    "Error: The method %s.%s has the wrong attributeCount value: %d"};
constinit const DeclaredMemberTexts kConstantTexts{
    "Error: constant count out of range for %s: %d.", "Error: Constant %s.%d is NULL.",
    "Error: The constant %s.%d has nil declaration.", nullptr,
    "Error: The constant %s.%s has the wrong attributeCount value: %d"};
// Events, like delegates below, have no text for a missing array. For a class that case still gets
// a line from the pair check of its array table.
constinit const DeclaredMemberTexts kEventTexts{
    "Error: event count out of range for %s: %d.", nullptr, "Error: The event %s.%d has nil declaration.",
    nullptr, "Error: The event %s.%s has the wrong attributeCount value: %d"};
constinit const DeclaredMemberTexts kDelegateTexts{
    "Error: delegate count out of range for %s: %d.", nullptr,
    "Error: The delegate %s.%d has nil declaration.", "Warning: The delegate %s.%s has 0 for flags.",
    "Error: The delegate %s.%s has the wrong attributeCount value: %d"};

// The check of their own: a method needs a function; a delegate without flags is suspicious.
bool FailsOwnCheck(const MethodDefinition& method) {
    // The standard accessor value would pass this test, since only a word of 0 counts as null.
    return method.function.IsNull();
}
bool FailsOwnCheck(const DelegateDefinition& delegate) {
    return delegate.flags == 0;
}
// Constants and events must return false here: their tables hold a null ownCheck, which would
// otherwise reach DebugLog as the format.
bool FailsOwnCheck(const ConstantDefinition&) {
    return false;
}
bool FailsOwnCheck(const EventDefinition&) {
    return false;
}

// Above the range limit nothing is read; a missing array is never read either.
template <typename Member>
void CheckDeclaredMembers(const DeclaredMemberTexts& texts, const char* owner, const Member* members,
                          uint64_t count) {
    // The count is unsigned, so a negative value stored in the record, such as -1, arrives as a
    // huge number and is caught here too.
    if (count > kMemberCountLimit) {
        DebugLog(texts.countOutOfRange, ShownText(owner), ShownNumber(count));
        return;
    }
    // This test follows the range test, so a null array with a count of 20000 is reported as out
    // of range and not as missing.
    if (members == nullptr) {
        if (count != 0 && texts.arrayMissing != nullptr) DebugLog(texts.arrayMissing, ShownText(owner), 0);
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const Member& member = members[i];
        if (member.declaration == nullptr) {
            // The loop goes on with the same element, so one member can draw several lines. The
            // later ones pass the null declaration through ShownText.
            DebugLog(texts.declarationMissing, ShownText(owner), ShownNumber(i));
        }
        if (FailsOwnCheck(member)) DebugLog(texts.ownCheck, ShownText(owner), ShownText(member.declaration));
        if (AttributePairBroken(member)) {
            DebugLog(texts.attributePairBroken, ShownText(owner), ShownText(member.declaration),
                     ShownNumber(member.attributeCount));
        }
        // Most members have no attributes, and for an empty list the call would be most of the
        // check's cost at load: CheckAttributes reports nothing for a count of 0.
        if (member.attributeCount != 0) {
            // Also called when the pair is broken: CheckAttributes copes with a null array and
            // with a count above the limit by itself.
            CheckAttributes(owner, member.declaration, member.attributes, member.attributeCount);
        }
    }
}

}  // namespace

// Takes the two halves of the subject separately so that members and whole records can share it. A
// null array with a count in range returns without a line, which leaves that fault to the caller's
// own pair check.
void CheckAttributes(const char* ownerText, const char* memberText, const AttributeDefinition* attributes,
                     uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: attribute count out of range for %s.%s: %d.", ShownText(ownerText),
                 ShownText(memberText), ShownNumber(count));
        // Zeroing the count makes the next test return, so no element of an oversized array is
        // read.
        count = 0;
    }
    if (attributes == nullptr || count == 0) return;
    for (uint64_t i = 0; i < count; ++i) {
        const AttributeDefinition& attribute = attributes[i];
        if (attribute.name == nullptr) {
            DebugLog("Error: %s.%s has an attribute without name! Index: %d", ShownText(ownerText),
                     ShownText(memberText), ShownNumber(i));
        }
        if (attribute.value == nullptr) {
            // An attribute lacking both texts draws two lines with the same index, the second
            // showing the missing name through ShownText.
            DebugLog("Error: %s.%s has an attribute without value! Name: %s Index: %d", ShownText(ownerText),
                     ShownText(memberText), ShownText(attribute.name), ShownNumber(i));
        }
    }
}

// Each property goes through all its checks even after a fault; only the accessor checks depend on
// an earlier one, as they need a type.
void CheckProperties(const char* owner, const PropertyDefinition* properties, uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: property count out of range for %s: %d.", ShownText(owner), ShownNumber(count));
        return;
    }
    // A nonzero count without an array passes silently here. For classes and modules the pair
    // check of their array tables has already reported it.
    if (properties == nullptr) return;
    for (uint64_t i = 0; i < count; ++i) {
        const PropertyDefinition& property = properties[i];
        const char* name = ShownText(property.name);
        if (property.name == nullptr) {
            DebugLog("Error: The property %s.%d has nil name.", ShownText(owner), ShownNumber(i));
        }
        // A standard accessor has all bits set, so it is not null and does not draw this line.
        if (property.getter.IsNull()) {
            DebugLog("Error: The property %s.%s has nil getter.", ShownText(owner), name);
        }
        if (property.type == nullptr) {
            // Uses the index and not the name. The else branches then keep a null type away from
            // the comparison with "double".
            DebugLog("Error: The property %s.%d has nil type.", ShownText(owner), ShownNumber(i));
        } else if (IsStandardAccessor(property.getter)) {
            // The host's own accessor moves 4 or 8 bytes it cannot tell apart from a double's.
            const bool setterIsStandard = IsStandardAccessor(property.setter);
            // Letter case is ignored, so "Double" is caught as well. A double ends the accessor
            // checks here, and its offset is not tested for alignment.
            if (EqualsIgnoringAsciiCase(property.type, "double")) {
                DebugLog("Error: The property %s.%s needs custom getter.", ShownText(owner), name);
                if (setterIsStandard)
                    DebugLog("Error: The property %s.%s needs custom setter.", ShownText(owner), name);
            } else if (property.offset % 4 != 0) {
                // An offset of 6 leaves a remainder of 2 and is reported, while 12 passes. Only
                // properties whose getter is the standard accessor come this far, because a custom
                // getter finds its data itself.
                DebugLog("Error: The property %s.%s has unaligned offset %d.", ShownText(owner), name,
                         static_cast<int>(property.offset));
                if (setterIsStandard) {
                    DebugLog("Error: The property %s.%s has unaligned offset %d.", ShownText(owner), name,
                             static_cast<int>(property.offset));
                }
            }
        }
        if (property.editor != nullptr) {
            DebugLog("Error: The property %s.%s has editor.", ShownText(owner), name);
        }
        // Both directions count as a fault: entries with a count of 0, and a count without
        // entries. The entries themselves are not read.
        if (!PairIsConsistent(property.enumEntries, property.enumCount)) {
            DebugLog("Error: The property %s.%s has wrong enumCount: %d", ShownText(owner), name,
                     ShownNumber(property.enumCount));
        }
        // With no pointer and a count of 0 the pair is consistent and there is nothing to walk, so
        // skipping the block loses no line. A pointer with a count of 0 does enter, and is
        // reported.
        if (property.attributeCount != 0 || property.attributes != nullptr) {
            if (AttributePairBroken(property)) {
                DebugLog("Error: The property %s.%s has attributes: %d", ShownText(owner), name,
                         ShownNumber(property.attributeCount));
            }
            CheckAttributes(owner, property.name, property.attributes, property.attributeCount);
        }
    }
}

void CheckMethods(const char* owner, const MethodDefinition* methods, uint64_t count) {
    CheckDeclaredMembers(kMethodTexts, owner, methods, count);
}

void CheckConstants(const char* owner, const ConstantDefinition* constants, uint64_t count) {
    CheckDeclaredMembers(kConstantTexts, owner, constants, count);
}

void CheckEvents(const char* owner, const EventDefinition* events, uint64_t count) {
    CheckDeclaredMembers(kEventTexts, owner, events, count);
}

// A delegate whose flags are 0 gets a line that begins with "Warning", and its attributes are
// checked as usual.
void CheckDelegates(const char* owner, const DelegateDefinition* delegates, uint64_t count) {
    CheckDeclaredMembers(kDelegateTexts, owner, delegates, count);
}

}  // namespace zrk
