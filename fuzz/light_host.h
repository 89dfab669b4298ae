// LightHost: the three registration entry points of a host and nothing else, for the registration
// fuzzer's common path.
//
// The reference host reads every field of a registered record, every text included, at hand-over
// and again at the end (simhost/model/record_copy.h); on the fuzzer's inputs, with arrays of ten
// thousand members, its full reads (then three walks into text) were most of each execution. This
// model keeps the same verdicts on what a host relies on at registration, without the texts:
// - the record is not null and carries the stamped SDK version;
// - a class (not an extension) has a dataSize that is a multiple of 16;
// - neither the record nor any member array it points to changes after it was handed over,
//   compared byte for byte (texts and attribute arrays are not copied: the sampled runs on the
//   reference host compare those).
// The pair-rule faults of the reference host are the ones the fuzzer's records are built with, so
// they are not looked for here.
//
// It sets the library's start-up globals as InProcessHost does and restores them when it goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/debug_switch.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/platform.h"
#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "simhost/model/record_copy.h"
#include "simhost/model/record_versions.h"
#include "tests/support/startup_state.h"

namespace zrk::fuzz {

// Debug lines kept end to end in one text, so that a line costs no allocation of its own.
class CapturedLines {
  public:
    void Add(std::string_view line) {
        text_.append(line);
        ends_.push_back(text_.size());
    }
    // Empties the list and keeps its storage, so that the next input writes into pages already
    // mapped: a large input's lines run to megabytes.
    void Clear() {
        text_.clear();
        ends_.clear();
    }
    size_t size() const { return ends_.size(); }
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    friend bool operator==(const CapturedLines&, const CapturedLines&) = default;

  private:
    std::string text_;
    std::vector<size_t> ends_;
};

class LightHost {
  public:
    // The lines go into `lines`, emptied first.
    LightHost(double hostVersion, bool debug, const char* partName, CapturedLines& lines)
        : lines_(lines),
          state_({.resolver = &Resolve,
                  .hostVersion = hostVersion,
                  .sdkVersion = PluginSdkVersionFor(hostVersion),
                  .partName = partName,
                  .debug = debug,
                  .captureLine =
                      [](const char* line, void* self) {
                          static_cast<LightHost*>(self)->lines_.Add(line != nullptr ? line : "");
                      },
                  .captureContext = this}) {
        lines_.Clear();
        current_ = this;
        expectedVersion_ = gPluginSdkVersion;
    }
    ~LightHost() { current_ = nullptr; }
    LightHost(const LightHost&) = delete;
    LightHost& operator=(const LightHost&) = delete;

    const std::vector<zrkhost::model::Registration>& registrations() const { return registrations_; }
    void CollectLines() {}  // they are there already

    // Adds the records changed since their hand-over to the faults; idempotent.
    const std::vector<std::string>& EndScenario() {
        if (finished_) return faults_;
        finished_ = true;
        for (size_t i = 0; i < registrations_.size(); ++i) {
            const zrkhost::model::Registration& r = registrations_[i];
            if (Snapshot(r.kind, r.record) != snapshots_[i]) {
                faults_.push_back(r.name + ": the record changed after it was registered");
            }
        }
        return faults_;
    }

  private:
    static void* Resolve(const char* name) {
        const std::string_view entry(name != nullptr ? name : "");
        if (entry == "PluginRegisterClass") return reinterpret_cast<void*>(&RegisterClass);
        if (entry == "PluginRegisterClassExtension") return reinterpret_cast<void*>(&RegisterExtension);
        if (entry == "PluginRegisterModule") return reinterpret_cast<void*>(&RegisterModule);
        return nullptr;
    }
    static void RegisterClass(ClassDefinition* record) {
        current_->Register(zrkhost::model::RegistrationKind::kClass, record, "PluginRegisterClass");
    }
    static void RegisterExtension(ClassDefinition* record) {
        current_->Register(zrkhost::model::RegistrationKind::kExtension, record,
                           "PluginRegisterClassExtension");
    }
    static void RegisterModule(ModuleDefinition* record) {
        current_->Register(zrkhost::model::RegistrationKind::kModule, record, "PluginRegisterModule");
    }

    void Register(zrkhost::model::RegistrationKind kind, const void* record, const char* entry) {
        if (record == nullptr) {
            faults_.push_back(std::string(entry) + ": null record");
            return;
        }
        const char* name = nullptr;
        uint32_t version = 0;
        if (kind == zrkhost::model::RegistrationKind::kModule) {
            const ModuleDefinition m = zrkhost::model::ReadModuleRecord(record);
            name = m.name;
            version = m.version;
        } else {
            const ClassDefinition c = zrkhost::model::ReadClassRecord(record);
            name = c.name;
            version = c.version;
            if (kind == zrkhost::model::RegistrationKind::kClass && c.dataSize % 16 != 0) {
                faults_.push_back(std::string(entry) + ": dataSize " + std::to_string(c.dataSize) +
                                  " is not a multiple of 16");
            }
        }
        const std::string shown = name != nullptr ? std::string(name) : std::string("(null name)");
        if (version != static_cast<uint32_t>(expectedVersion_)) {
            faults_.push_back(std::string(entry) + " " + shown + ": version " + std::to_string(version) +
                              ", expected " + std::to_string(expectedVersion_));
        }
        registrations_.push_back({kind, record, shown});
        snapshots_.push_back(Snapshot(kind, record));
    }

    template <typename T>
    static void Append(std::string& out, const T* array, uint64_t count) {
        if (array == nullptr || count == 0 || count > zrkhost::model::kMostElements) return;
        out.append(reinterpret_cast<const char*>(array), count * sizeof(T));
    }

    // The record's bytes as far as its version defines, and those of every member array it
    // points to (fields the version lacks read as zero, so their arrays are not followed).
    static std::string Snapshot(zrkhost::model::RegistrationKind kind, const void* record) {
        std::string out;
        out.append(static_cast<const char*>(record),
                   zrkhost::model::RecordSize(kind, zrkhost::model::RecordVersion(record)));
        if (kind == zrkhost::model::RegistrationKind::kModule) {
            const ModuleDefinition m = zrkhost::model::ReadModuleRecord(record);
            Append(out, m.methods, m.methodCount);
            Append(out, m.constants, m.constantCount);
            Append(out, m.properties, m.propertyCount);
            Append(out, m.enums, m.enumCount);
            Append(out, m.delegates, m.delegateCount);
        } else {
            const ClassDefinition c = zrkhost::model::ReadClassRecord(record);
            Append(out, c.properties, c.propertyCount);
            Append(out, c.methods, c.methodCount);
            Append(out, c.events, c.eventCount);
            Append(out, c.constants, c.constantCount);
            Append(out, c.sharedProperties, c.sharedPropertyCount);
            Append(out, c.sharedMethods, c.sharedMethodCount);
            Append(out, c.delegates, c.delegateCount);
            Append(out, c.enums, c.enumCount);
        }
        return out;
    }

    static inline LightHost* current_ = nullptr;
    int32_t expectedVersion_ = 0;
    std::vector<zrkhost::model::Registration> registrations_;
    std::vector<std::string> snapshots_;
    CapturedLines& lines_;
    std::vector<std::string> faults_;
    bool finished_ = false;
    testing::StartupState state_;  // last: set up after, and restored before, everything above
};

}  // namespace zrk::fuzz
