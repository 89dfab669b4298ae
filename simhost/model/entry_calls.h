// What every entry point of the host model does first and last: find the active host, record the
// call, and add its result to the record. The registration entry points and the runtime ones share
// it, so that every transcript line is made the same way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "simhost/model/host.h"
#include "simhost/model/host_model.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

struct EntryCalls {
    // The active host; an entry point called with none is a test's own fault and stops the process.
    static Host& Current(const char* entry) {
        Host* host = Host::Current();
        if (host == nullptr) {
            std::fprintf(stderr, "simhost: %s called while no host is active\n", entry);
            std::abort();
        }
        return *host;
    }

    // Records the call now, so calls the entry point causes come after it, and gives its index for
    // the result.
    static size_t Begin(Host& host, const char* entry, std::string args) {
        host.Record(entry, std::move(args));
        return host.calls_.size() - 1;
    }
    static void Result(Host& host, size_t call, const std::string& result) {
        std::string& args = host.calls_[call].args;
        args += args.empty() ? "-> " : " -> ";
        args += result;
    }

    // A text argument as the transcript shows it.
    static std::string QuoteText(const char* text) {
        return text == nullptr ? "null" : text::QuoteBytes(text);
    }

    // An object argument the host must know and that still exists; null after a fault otherwise.
    static ObjectRecord* KnownObject(Host& host, const char* entry, zrk::HostObject object) {
        ObjectRecord* record = object != nullptr ? host.model_->FindObject(object) : nullptr;
        if (record == nullptr) {
            host.Fault(std::string(entry) + ": " + host.model_->NameOf(object) + " is not an object");
        } else if (record->destroyed) {
            host.Fault(std::string(entry) + ": " + host.model_->NameOf(object) + " was destroyed");
            record = nullptr;
        }
        return record;
    }
};

}  // namespace zrkhost::model
