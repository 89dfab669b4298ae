// The member checks shared by classes, class extensions and modules.
//
// Each reads its records without changing them and writes one diagnostic line per fault, with
// debug mode on or off. The owner (class, extension or module name) appears in every line; a
// missing text is shown as "(null)". A count above 10000 is reported and no element is read.
#pragma once

#include <cstdint>

#include "registration/definitions.h"

namespace zrk {

// The subject of the lines is "<ownerText>.<memberText>".
void CheckAttributes(const char* ownerText, const char* memberText, const AttributeDefinition* attributes,
                     uint64_t count);

void CheckMethods(const char* owner, const MethodDefinition* methods, uint64_t count);
void CheckProperties(const char* owner, const PropertyDefinition* properties, uint64_t count);
void CheckConstants(const char* owner, const ConstantDefinition* constants, uint64_t count);
void CheckEvents(const char* owner, const EventDefinition* events, uint64_t count);
void CheckDelegates(const char* owner, const DelegateDefinition* delegates, uint64_t count);

}  // namespace zrk
