// Host: the active-host pointer, the records of what the plug-in did, and the end of a scenario.
#include "simhost/model/host.h"

#include <cstdio>
#include <cstdlib>

#include "simhost/model/host_model.h"
#include "simhost/model/record_copy.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

namespace {

// Keeps the one active host, its lock and the lists of what the plug-in did, and closes a scenario
// by turning leftovers into faults. The constructor publishes the host through a process-wide
// pointer and the destructor clears it, so hosts can follow one another but not overlap. Methods
// that touch the lists take a recursive lock, which lets a locked method call another that locks
// again. Calls, notes and faults are appended as they happen; EndScenario then adds leaks from the
// model's counts and compares registered records with the copies read at registration.
Host* gCurrent = nullptr;

// Never destroyed: leak checkers run after static destructors and must still find the records.
std::vector<const void*>& KeptRecordList() {
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are initialised.
    static auto* kept = new std::vector<const void*>;
    return *kept;
}

constexpr const char* kKnownExceptionClasses[] = {
    "RuntimeException",     "OutOfMemoryException",          "OutOfBoundsException",
    "IllegalCastException", "UnsupportedOperationException", "NilObjectException",
};

// A value of nullopt removes the variable, which lets a caller restore the state "was not set" as
// well as an earlier value.
void SetEnvironment(const char* name, const std::optional<std::string>& value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        // The 1 makes setenv overwrite a value that is already there; with 0 an existing setting
        // would stay.
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

}  // namespace

// The depth changes only while the mutex is held, so it counts the locks of the owning thread
// alone.
HostLock::HostLock(const Host& host) : host_(host) {
    host_.mutex_.lock();
    ++host_.lockDepth_;
}

HostLock::~HostLock() {
    // Counted down before the unlock: afterwards another thread may own the mutex and the counter.
    --host_.lockDepth_;
    host_.mutex_.unlock();
}

// The calling thread must already hold the lock, since the depth is read here. Only at depth 1
// does one unlock really free the recursive mutex; at depth 2 an outer caller still relies on the
// lock, so this object does nothing.
HostUnlockedDuringCall::HostUnlockedDuringCall(const Host& host)
    : host_(host), released_(host.lockDepth_ == 1) {
    if (!released_) return;
    host_.lockDepth_ = 0;
    host_.mutex_.unlock();
}

HostUnlockedDuringCall::~HostUnlockedDuringCall() {
    if (!released_) return;
    // Locks first and sets the depth afterwards, because other threads may have been using the
    // counter in between. The depth returns to 1, the only value at which it was released.
    host_.mutex_.lock();
    host_.lockDepth_ = 1;
}

// Reads the owner's settings, so they must be initialised before the model is made. With one of
// the six names in missingClasses, the set ends up with the other five.
Host::Model::Model(Host& owner) : host(owner) {
    for (const char* name : kKnownExceptionClasses) {
        if (!owner.settings_.missingClasses.contains(name)) exceptionClasses.insert(name);
    }
}

Host::Host(Settings settings) : settings_(std::move(settings)) {
    if (gCurrent != nullptr) {
        std::fputs("simhost: a second Host was made while another is active\n", stderr);
        std::abort();
    }
    model_ = std::make_unique<Model>(*this);
    // Published last, once the model exists, so nobody reaches a half-built host through
    // Current().
    gCurrent = this;
}

// Faults are printed only if nobody ended the scenario before; a caller of EndScenario() has
// already been given them. This runs in the destructor body because the members, model included,
// are still alive there.
Host::~Host() {
    if (!finished_) {
        EndScenario();
        for (const std::string& fault : faults_) std::fprintf(stderr, "simhost: fault: %s\n", fault.c_str());
    }
    gCurrent = nullptr;
}

Host* Host::Current() {
    return gCurrent;
}

// Runs the start-up with the variable set or removed as the settings ask, then puts back what the
// process had. The inner block ends the call scope before the environment is restored.
void Host::RunPluginMain(void (*pluginMain)(zrk::HostResolver), bool nullResolver) {
    HostLock lock(*this);
    const char* previous = std::getenv("ZRKDEBUG");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed.
    std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    SetEnvironment("ZRKDEBUG", settings_.debug ? std::optional<std::string>("1") : std::nullopt);
    {
        PluginCallScope scope(*this);
        pluginMain(nullResolver ? nullptr : &Host::Resolve);
    }
    SetEnvironment("ZRKDEBUG", saved);
}

// The void pointer must be the Host itself, as the cast is unchecked. A null line is replaced
// first, since a string_view must not be built from a null pointer.
void Host::CaptureLineThunk(const char* line, void* host) {
    static_cast<Host*>(host)->CaptureLine(line != nullptr ? line : "");
}

void Host::CaptureLine(std::string_view line) {
    HostLock lock(*this);
    lines_.emplace_back(line);
    // Pushed under the same lock as the line, so both lists keep equal length and index i of one
    // belongs to index i of the other.
    lineSources_.push_back(member_);
}

void Host::CaptureStandardError(bool on) {
    HostLock lock(*this);
    captureStandardError_ = on;
}

// Returns copies, so the result stays as it was when later calls are recorded. The name must match
// exactly.
std::vector<Call> Host::callsTo(std::string_view entry) const {
    HostLock lock(*this);
    std::vector<Call> matching;
    for (const Call& call : calls_) {
        if (call.entry == entry) matching.push_back(call);
    }
    return matching;
}

int Host::askCount(std::string_view name) const {
    HostLock lock(*this);
    // Uses find rather than operator[], so asking about a name that was never requested gives 0
    // without adding an entry.
    auto found = askCounts_.find(name);
    return found == askCounts_.end() ? 0 : found->second;
}

std::optional<int32_t> Host::expectedSdkVersion() const {
    HostLock lock(*this);
    return reportedSdkVersion_;
}

// Picks earlier faults by their wording, so the text "released twice" must stay the same where
// those faults are written. Leaks are worked out afresh from the current counts, so they show even
// before the scenario has ended.
std::vector<std::string> Host::referenceFaults() const {
    HostLock lock(*this);
    std::vector<std::string> found;
    for (const std::string& fault : faults_) {
        if (fault.find("released twice") != std::string::npos) found.push_back(fault);
    }
    for (std::string& leak : model_->Leaks()) found.push_back(std::move(leak));
    return found;
}

const std::vector<std::string>& Host::EndScenario() {
    HostLock lock(*this);
    if (finished_) return faults_;
    // Set before the checks, so a second call returns the same list and does not add the faults
    // again.
    finished_ = true;
    for (std::string& leak : model_->Leaks()) Fault(std::move(leak));
    // Read again as at registration: the two copies differ where the record does.
    for (const Registration& r : registrations_) {
        // Reads the plug-in's memory again, so a registered record must still be readable when the
        // scenario ends. Registrations without a copy have nothing to compare with and are
        // skipped.
        if (r.copy != nullptr && ReadRecord(r.kind, r.record) != *r.copy)
            Fault(r.name + ": the record changed after it was registered");
    }
    for (const OtherRegistration& r : otherRegistrations_) {
        const OtherRegistrationEntry* row = FindOtherRegistrationEntry(r.entry);
        if (r.copy != nullptr && row != nullptr && ReadOtherRecord(row->layout, r.record) != *r.copy)
            Fault(r.entry + " " + r.name.value_or("(null)") + ": the record changed after it was registered");
    }
    return faults_;
}

const std::vector<const void*>& Host::KeptRecords() {
    return KeptRecordList();
}

// The pointer leads to the model's own entry, not a copy; the lock covers only the look-up, not
// later reads through the pointer.
const StringInfo* Host::FindString(const void* address) const {
    HostLock lock(*this);
    return model_->FindString(address);
}
const ObjectInfo* Host::FindObject(const void* address) const {
    HostLock lock(*this);
    const ObjectRecord* record = model_->FindObject(address);
    return record != nullptr ? &record->info : nullptr;
}
const ArrayInfo* Host::FindArray(const void* address) const {
    HostLock lock(*this);
    return model_->FindArray(address);
}

// Tests the alternatives one by one; after the first six only Reference is left, so the std::get
// cannot throw. A null reference is found in no map and stays plain "nil".
std::string Host::Describe(const Value& value) const {
    HostLock lock(*this);
    if (std::holds_alternative<std::monostate>(value)) return "nothing";
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const int64_t* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (const uint64_t* u = std::get_if<uint64_t>(&value)) return std::to_string(*u);
    if (const double* d = std::get_if<double>(&value)) return FormatDouble(*d);
    if (const Currency* c = std::get_if<Currency>(&value)) return FormatCurrency(c->tenThousandths);
    void* address = std::get<Reference>(value).address;
    std::string text = model_->NameOf(address);
    if (const StringInfo* s = model_->FindString(address)) {
        text += " " + QuoteBytes(s->value.bytes) + " " + HexEncoding(s->value.encoding);
    } else if (const ObjectRecord* o = model_->FindObject(address); o != nullptr && !o->variant.empty()) {
        text += " " + o->variant;
    } else if (const ArrayInfo* a = model_->FindArray(address)) {
        // An array of structures shows its layout's name in place of the element kind. Otherwise
        // kind 4 with bound 0 reads "array#1 kind 4 bound 0 (1 element)".
        auto structures = model_->structureArrays.find(address);
        text += structures != model_->structureArrays.end() ? " of " + structures->second.layout.name
                                                            : " kind " + std::to_string(a->elementKind);
        text += " bound " + std::to_string(a->bound) + " (" + std::to_string(a->count) +
                (a->count == 1 ? " element)" : " elements)");
    }
    return text;
}

// Takes no lock itself, as Record and Note below do not either; the caller must hold the host's
// lock, as EndScenario does.
void Host::Fault(std::string text) {
    faults_.push_back(std::move(text));
}

void Host::Record(std::string entry, std::string args) {
    calls_.push_back({std::move(entry), std::move(args)});
}

void Host::Note(std::string text) {
    notes_.push_back(std::move(text));
}

void RememberRecord(const void* record) {
    KeptRecordList().push_back(record);
}

}  // namespace zrkhost::model
