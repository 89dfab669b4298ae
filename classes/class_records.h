// The records of the part, in the order RegisterClassFamily registers them.
#pragma once

#include "registration/definitions.h"

namespace zrk {

extern ClassDefinition gNSApplicationClass;
extern ClassDefinition gNSServiceProviderClass;
extern ClassDefinition gNSDockTileClass;
extern ClassDefinition gApplicationExtension;
extern ClassDefinition gConsoleApplicationExtension;
extern ClassDefinition gDesktopApplicationExtension;  // registered on hosts from 2021.03 only

// Registers the classes and extensions above in this order, each on the hosts that get it
// (classes/registration_sequence.cpp). Run once, by the start-up: it lowers a method count in place.
void RegisterClassFamily();

}  // namespace zrk
