// ZRKDEBUG and the "Debugging" accessors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "diagnostics/debug_switch.h"

namespace {

// Checks how the ZRKDEBUG variable and the Debugging accessors act on one global switch,
// gDebugMode. The environment tests set the switch to a known state, change the variable through
// SetEnvironment, call ReadDebugSwitch and compare. Variable and switch both outlive a test, so
// each test puts back what it changed.
void SetEnvironment(const std::optional<std::string>& value) {
#if defined(_WIN32)
    // An empty value removes the variable here, so the "" and unset cases are the same on Windows.
    _putenv_s("ZRKDEBUG", value ? value->c_str() : "");
#else
    if (value) {
        setenv("ZRKDEBUG", value->c_str(), 1);
    } else {
        unsetenv("ZRKDEBUG");
    }
#endif
}

TEST(DebugSwitchTest, ZrkDebugValues) {
    // Only 1, true and yes count, in any letter case and as the whole value: a space or an extra
    // letter makes it false.
    const struct {
        std::optional<std::string> value;
        bool on;
    } cases[] = {
        {"1", true},     {"true", true},  {"TRUE", true},        {"True", true},   {"yes", true},
        {"Yes", true},   {"yEs", true},   {std::nullopt, false}, {"", false},      {"0", false},
        {"2", false},    {"y", false},    {"on", false},         {"no", false},    {" yes", false},
        {"yes ", false}, {"yess", false}, {"11", false},         {"truee", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ZRKDEBUG=" + c.value.value_or("(unset)"));
        // Needed for each case: ReadDebugSwitch doesn't turn the switch off, so an earlier true
        // case would make the false ones fail.
        zrk::gDebugMode = false;
        SetEnvironment(c.value);
        zrk::ReadDebugSwitch();
        EXPECT_EQ(zrk::gDebugMode, c.on);
    }
    SetEnvironment(std::nullopt);
    zrk::gDebugMode = false;
}

TEST(DebugSwitchTest, EnvironmentNeverSwitchesDebugModeOff) {
    zrk::gDebugMode = true;
    SetEnvironment("0");
    zrk::ReadDebugSwitch();
    EXPECT_TRUE(zrk::gDebugMode);
    SetEnvironment(std::nullopt);
    zrk::gDebugMode = false;
}

TEST(DebugSwitchTest, DebuggingPropertyReadsAndSetsTheSwitch) {
    zrk::SetDebugging(1);
    EXPECT_TRUE(zrk::gDebugMode);
    EXPECT_EQ(zrk::GetDebugging(), 1);
    zrk::SetDebugging(0);
    EXPECT_FALSE(zrk::gDebugMode);
    EXPECT_EQ(zrk::GetDebugging(), 0);
    zrk::SetDebugging(2);  // any non-zero byte is true; the getter gives exactly 1
    EXPECT_EQ(zrk::GetDebugging(), 1);
    zrk::SetDebugging(0);
}

}  // namespace
