// The capture of the debug lines the plug-in writes, around every call from the host into it.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "simhost/model/host_model.h"

#if defined(_WIN32)
#include "simhost/model/capture_windows.h"
#else
#include <unistd.h>
#endif

namespace zrkhost::model {

// Standard error is captured only around the outermost call into the plug-in: calls it makes
// back into the host, and the host's calls nested in those, belong to the same capture.
// On Windows the plug-in's lines go to OutputDebugStringA rather than standard error; the capture
// takes them from there.
struct PluginCallScope::Capture {
#if !defined(_WIN32)
    int saved = -1;
    std::FILE* file = nullptr;
#endif
};

PluginCallScope::PluginCallScope(Host& host) : host_(host) {
    if (host_.pluginCallDepth_++ > 0 || !host_.captureStandardError_) return;
#if defined(_WIN32)
    if (BeginDebugStringCapture(host_)) capture_ = std::make_unique<Capture>();
#else
    // A file rather than a pipe: the plug-in may write more than a pipe holds before returning.
    auto capture = std::make_unique<Capture>();
    capture->file = std::tmpfile();
    if (capture->file == nullptr) return;
    std::fflush(stderr);
    capture->saved = dup(STDERR_FILENO);
    if (capture->saved < 0 || dup2(fileno(capture->file), STDERR_FILENO) < 0) {
        if (capture->saved >= 0) close(capture->saved);
        std::fclose(capture->file);
        return;
    }
    capture_ = std::move(capture);
#endif
}

PluginCallScope::~PluginCallScope() {
    --host_.pluginCallDepth_;
    if (!capture_) return;
#if defined(_WIN32)
    EndDebugStringCapture();
#else
    std::fflush(stderr);
    dup2(capture_->saved, STDERR_FILENO);
    close(capture_->saved);
    std::string text;
    std::rewind(capture_->file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture_->file)) > 0;) text.append(buffer, n);
    std::fclose(capture_->file);
    // Each line arrives as the text and one newline; a last piece without one is a line as well.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        host_.CaptureLine(std::string_view(text).substr(start, end - start));
    }
    if (start < text.size()) host_.CaptureLine(std::string_view(text).substr(start));
#endif
}

}  // namespace zrkhost::model
