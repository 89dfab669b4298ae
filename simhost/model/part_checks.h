// The NSApplication part's own conventions, checked apart from the host's rules.
//
// A host accepts any data size and reads no marker; what this part promises beyond that (data
// sizes rounded to 16, one "$$ Plugin version: ... $$" marker in the image, records stamped with
// the SDK version it derives from the host's version when it could report none, a null array beside
// every count of 0) holds for this
// part only, so it is checked only where the image is this part, and never counts as a host fault.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simhost/model/host.h"

namespace zrkhost::model {

// The SDK version the part derives from a host version.
int32_t SdkVersionForHost(double hostVersion);

// The image is this part when it carries a "$$ Plugin version: " marker or registers the class
// NSApplicationZRK: either is this part's own mark, which no other plug-in has reason to carry.
bool IsThisPart(const Host& host, std::string_view image);

// One text per breach of the part's conventions, in registration order, the marker last. The
// records must still be resident. Empty for an image that is not this part (see IsThisPart).
std::vector<std::string> CheckPartConventions(const Host& host, std::string_view image);

}  // namespace zrkhost::model
