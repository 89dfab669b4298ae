// NSApplicationZRK.terminate on a target without an application object.
//
// Code written for macOS calls terminate to quit. Ending the process from inside a plug-in would
// skip the host's own shutdown (its Close and CancelClosing events, open files, unsaved documents),
// and doing nothing would leave such code running on as if it had quit. So terminate refuses
// loudly: it raises UnsupportedOperationException with a message that names the host's own way
// out. Code that catches it can call Quit; code that does not ends in the host's unhandled
// exception handling, which reports the reason and closes the application the host's way.
#include "bridge/host_exception.h"
#include "classes/nsapplication_members.h"
#include "diagnostics/debug_log.h"

namespace zrk::nsapplication {

void terminate(HostObject) {
    LogMember("terminate");
    RaiseHostException(kUnsupportedOperationException, kTerminateMessage);
}

}  // namespace zrk::nsapplication
