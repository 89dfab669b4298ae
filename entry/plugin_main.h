// The library's only export. The host calls it once, with the resolver of its entry points.
#pragma once

#include "host/host_types.h"

#if defined(_WIN32)
#define ZRK_EXPORT __declspec(dllexport)
#else
#define ZRK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZRK_EXPORT void REALPluginMain(zrk::HostResolver resolver);
