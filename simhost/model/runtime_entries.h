// The runtime a plug-in built with the vendor's glue asks for beside the entry points this part
// uses: strings, objects, properties by name, framework methods and variants. Each entry records
// its call as the others do, checks what the host relies on and counts the references it hands
// out; what the host also shows user code (a MsgBox text) is a note of the transcript.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrkhost::model {

// The address of a runtime entry point of this name, or null.
void* RuntimeEntryAddress(std::string_view name);
// Every runtime entry point the host offers, in the order of its table.
std::vector<std::string> RuntimeEntryNames();

}  // namespace zrkhost::model
