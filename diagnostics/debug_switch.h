// The process-wide debug switch and its two ways in: ZRKDEBUG at start-up and the hidden shared
// property "Debugging" at run time.
#pragma once

#include <atomic>

#include "host/host_types.h"

namespace zrk {

// One atomic byte. User code may set "Debugging" on one thread while members read the switch on
// others; the switch orders nothing else (each line is built in its caller's frame), so relaxed
// loads and stores are enough: a plain byte load and store, no fence.
class DebugModeSwitch {
  public:
    constexpr DebugModeSwitch() = default;
    DebugModeSwitch(const DebugModeSwitch&) = delete;
    DebugModeSwitch& operator=(const DebugModeSwitch&) = delete;

    operator bool() const noexcept { return on_.load(std::memory_order_relaxed); }
    DebugModeSwitch& operator=(bool on) noexcept {
        on_.store(on, std::memory_order_relaxed);
        return *this;
    }

  private:
    std::atomic<bool> on_{false};
};
static_assert(sizeof(DebugModeSwitch) == 1 && std::atomic<bool>::is_always_lock_free);

// Off at load; only ReadDebugSwitch and SetDebugging change it.
extern DebugModeSwitch gDebugMode;

// Switches debug mode on when ZRKDEBUG is "1", "true" or "yes" in any letter case; never off.
void ReadDebugSwitch();

// Getter and setter of "Debugging".
HostBoolean GetDebugging();
void SetDebugging(HostBoolean on);

}  // namespace zrk
