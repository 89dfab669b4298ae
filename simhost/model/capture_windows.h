// Debug lines on Windows. OutputDebugStringA raises an exception meant for a debugger; a vectored
// handler sees it before anyone else, takes the text as one line and lets the call return.
#pragma once

namespace zrkhost::model {

class Host;

// From now on every OutputDebugStringA of the process hands its text to host.CaptureLine, until
// EndDebugStringCapture. False when the handler could not be installed. Not nested: one capture at
// a time, which the host's outermost-call rule already gives.
bool BeginDebugStringCapture(Host& host);
void EndDebugStringCapture();

}  // namespace zrkhost::model
