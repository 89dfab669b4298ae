#include "registration/member_checks.h"

#include "diagnostics/ascii_case.h"
#include "diagnostics/debug_log.h"
#include "registration/pair_rule.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

// An element's own attribute pair follows the pair rule like the arrays of its owner.
template <typename Member>
bool AttributePairBroken(const Member& member) {
    return !PairIsConsistent(member.attributes, member.attributeCount);
}

}  // namespace

void CheckAttributes(const char* ownerText, const char* memberText, const AttributeDefinition* attributes,
                     uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: attribute count out of range for %s.%s: %d.", ShownText(ownerText),
                 ShownText(memberText), ShownNumber(count));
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
            DebugLog("Error: %s.%s has an attribute without value! Name: %s Index: %d", ShownText(ownerText),
                     ShownText(memberText), ShownText(attribute.name), ShownNumber(i));
        }
    }
}

void CheckMethods(const char* owner, const MethodDefinition* methods, uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: method count out of range for %s: %d.", ShownText(owner), ShownNumber(count));
        return;
    }
    if (methods == nullptr) {
        if (count != 0) DebugLog("Error: method %s.%d is NULL.", ShownText(owner), 0);
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const MethodDefinition& method = methods[i];
        if (method.declaration == nullptr) {
            DebugLog("Error: The method %s.%d has nil declaration.", ShownText(owner), ShownNumber(i));
        }
        if (method.function.IsNull()) {
            DebugLog("Error: The method %s.%s has nil function.", ShownText(owner),
                     ShownText(method.declaration));
        }
        if (AttributePairBroken(method)) {
            DebugLog("Error: The method %s.%s has the wrong attributeCount value: %d", ShownText(owner),
                     ShownText(method.declaration), ShownNumber(method.attributeCount));
        }
        CheckAttributes(owner, method.declaration, method.attributes, method.attributeCount);
    }
}

void CheckProperties(const char* owner, const PropertyDefinition* properties, uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: property count out of range for %s: %d.", ShownText(owner), ShownNumber(count));
        return;
    }
    if (properties == nullptr) return;
    for (uint64_t i = 0; i < count; ++i) {
        const PropertyDefinition& property = properties[i];
        const char* name = ShownText(property.name);
        if (property.name == nullptr) {
            DebugLog("Error: The property %s.%d has nil name.", ShownText(owner), ShownNumber(i));
        }
        if (property.getter.IsNull()) {
            DebugLog("Error: The property %s.%s has nil getter.", ShownText(owner), name);
        }
        if (property.type == nullptr) {
            DebugLog("Error: The property %s.%d has nil type.", ShownText(owner), ShownNumber(i));
        } else if (IsStandardAccessor(property.getter)) {
            // The host's own accessor moves 4 or 8 bytes it cannot tell apart from a double's.
            const bool setterIsStandard = IsStandardAccessor(property.setter);
            if (EqualsIgnoringAsciiCase(property.type, "double")) {
                DebugLog("Error: The property %s.%s needs custom getter.", ShownText(owner), name);
                if (setterIsStandard)
                    DebugLog("Error: The property %s.%s needs custom setter.", ShownText(owner), name);
            } else if (property.offset % 4 != 0) {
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
        if (!PairIsConsistent(property.enumEntries, property.enumCount)) {
            DebugLog("Error: The property %s.%s has wrong enumCount: %d", ShownText(owner), name,
                     ShownNumber(property.enumCount));
        }
        if (property.attributeCount != 0 || property.attributes != nullptr) {
            if (AttributePairBroken(property)) {
                DebugLog("Error: The property %s.%s has attributes: %d", ShownText(owner), name,
                         ShownNumber(property.attributeCount));
            }
            CheckAttributes(owner, property.name, property.attributes, property.attributeCount);
        }
    }
}

void CheckConstants(const char* owner, const ConstantDefinition* constants, uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: constant count out of range for %s: %d.", ShownText(owner), ShownNumber(count));
        return;
    }
    if (constants == nullptr) {
        if (count != 0) DebugLog("Error: Constant %s.%d is NULL.", ShownText(owner), 0);
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const ConstantDefinition& constant = constants[i];
        if (constant.declaration == nullptr) {
            DebugLog("Error: The constant %s.%d has nil declaration.", ShownText(owner), ShownNumber(i));
        }
        if (AttributePairBroken(constant)) {
            DebugLog("Error: The constant %s.%s has the wrong attributeCount value: %d", ShownText(owner),
                     ShownText(constant.declaration), ShownNumber(constant.attributeCount));
        }
        CheckAttributes(owner, constant.declaration, constant.attributes, constant.attributeCount);
    }
}

void CheckEvents(const char* owner, const EventDefinition* events, uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: event count out of range for %s: %d.", ShownText(owner), ShownNumber(count));
        return;
    }
    if (events == nullptr) return;
    for (uint64_t i = 0; i < count; ++i) {
        const EventDefinition& event = events[i];
        if (event.declaration == nullptr) {
            DebugLog("Error: The event %s.%d has nil declaration.", ShownText(owner), ShownNumber(i));
        }
        if (AttributePairBroken(event)) {
            DebugLog("Error: The event %s.%s has the wrong attributeCount value: %d", ShownText(owner),
                     ShownText(event.declaration), ShownNumber(event.attributeCount));
        }
        CheckAttributes(owner, event.declaration, event.attributes, event.attributeCount);
    }
}

void CheckDelegates(const char* owner, const DelegateDefinition* delegates, uint64_t count) {
    if (count > kMemberCountLimit) {
        DebugLog("Error: delegate count out of range for %s: %d.", ShownText(owner), ShownNumber(count));
        return;
    }
    if (delegates == nullptr) return;
    for (uint64_t i = 0; i < count; ++i) {
        const DelegateDefinition& delegate = delegates[i];
        if (delegate.declaration == nullptr) {
            DebugLog("Error: The delegate %s.%d has nil declaration.", ShownText(owner), ShownNumber(i));
        }
        if (delegate.flags == 0) {
            DebugLog("Warning: The delegate %s.%s has 0 for flags.", ShownText(owner),
                     ShownText(delegate.declaration));
        }
        if (AttributePairBroken(delegate)) {
            DebugLog("Error: The delegate %s.%s has the wrong attributeCount value: %d", ShownText(owner),
                     ShownText(delegate.declaration), ShownNumber(delegate.attributeCount));
        }
        CheckAttributes(owner, delegate.declaration, delegate.attributes, delegate.attributeCount);
    }
}

}  // namespace zrk
