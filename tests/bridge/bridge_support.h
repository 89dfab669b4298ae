// Helpers shared by the host bridge tests: what the host was asked, the strings it holds, and a
// resolver that puts a test's own function in front of one of the reference host's entry points.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/entry_table.h"
#include "simhost/model/host.h"

namespace zrk::testing {

// The names of the entry points called, in order.
inline std::vector<std::string> Entries(const zrkhost::model::Host& host) {
    std::vector<std::string> names;
    for (const zrkhost::model::Call& call : host.calls()) names.push_back(call.entry);
    return names;
}

// The argument texts of every call to `entry`, in order.
inline std::vector<std::string> ArgsOf(const zrkhost::model::Host& host, std::string_view entry) {
    std::vector<std::string> args;
    for (const zrkhost::model::Call& call : host.callsTo(entry)) args.push_back(call.args);
    return args;
}

// The text and label of a host string; nullopt for nil or for an address the host never made.
inline std::optional<zrkhost::model::StringValue> ValueOf(const zrkhost::model::Host& host,
                                                          HostString string) {
    const zrkhost::model::StringInfo* info = host.FindString(string);
    if (info == nullptr) return std::nullopt;
    return info->value;
}

inline zrkhost::model::StringValue Utf8(std::string bytes) {
    return {std::move(bytes), zrkhost::text::kEncodingUTF8};
}

// Receives a string as the caller of a builder does, checks that the caller owns exactly one
// reference to it, and releases it.
inline void ReleaseResult(const zrkhost::model::Host& host, HostString string) {
    if (string == nullptr) return;
    const zrkhost::model::StringInfo* info = host.FindString(string);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->libraryReferences, 1);
    REALUnlockString(string);
}

// Answers with the reference host, except for the entry points a test replaces. Installed after
// InProcessHost, which stores the reference host's resolver; removed when the test's host goes.
struct Interposer {
    static inline std::map<std::string, void*, std::less<>> replaced;

    static void* Resolve(const char* name) {
        auto found = replaced.find(name);
        return found != replaced.end() ? found->second : zrkhost::model::Host::Resolve(name);
    }
    template <typename Fn>
    static Fn Real(const char* name) {
        return reinterpret_cast<Fn>(zrkhost::model::Host::Resolve(name));
    }
    static void Install(std::map<std::string, void*, std::less<>> entries) {
        replaced = std::move(entries);
        StoreHostResolver(&Resolve);
    }
};

}  // namespace zrk::testing
