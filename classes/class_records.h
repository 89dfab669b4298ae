// The records PluginEntry registers, in the order it registers them.
#pragma once

#include "registration/definitions.h"

namespace zrk {

extern ClassDefinition gNSApplicationClass;
extern ClassDefinition gNSServiceProviderClass;
extern ClassDefinition gNSDockTileClass;
extern ClassDefinition gApplicationExtension;
extern ClassDefinition gConsoleApplicationExtension;
extern ClassDefinition gDesktopApplicationExtension;  // registered on hosts from 2021.03 only

}  // namespace zrk
