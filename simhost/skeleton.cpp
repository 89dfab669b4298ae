// Compiling skeleton of the reference host; the implementation replaces it.
#include "simhost/host.h"

namespace simhost {

// Gives the members of Host, Plugin and Scenario bodies that answer without a host model: lookups
// return null, listings and values come back empty, and setters do nothing. Loading a plug-in or
// running a scenario fails with the text "not yet", and CreateInstance throws UsageError. What
// does work is the bookkeeping: captured lines, calls and faults are appended in the order they
// arrive, and Finish hands out the faults. Constructing a Host makes it the one Current() returns,
// and destroying one clears that pointer.
struct Host::Model {};

namespace {
// One slot for the whole process, so the code expects one Host at a time: a Host constructed later
// takes the slot over.
Host* gCurrent = nullptr;
}

Host::Host(Settings settings) : settings_(std::move(settings)), model_(std::make_unique<Model>()) {
    gCurrent = this;
}
Host::~Host() {
    gCurrent = nullptr;
}
Host* Host::Current() {
    return gCurrent;
}
// Null for each name, so a plug-in that asks through this resolver is offered no entry point.
void* Host::Resolve(const char*) {
    return nullptr;
}
// With nullResolver the plug-in's main gets a null function pointer instead of Resolve, so it must
// test the pointer before calling it.
void Host::RunPluginMain(void (*pluginMain)(zrk::HostResolver), bool nullResolver) {
    pluginMain(nullResolver ? nullptr : &Host::Resolve);
}
// The untyped `host` must be the Host itself, since the cast back is unchecked.
void Host::CaptureLineThunk(const char* line, void* host) {
    static_cast<Host*>(host)->CaptureLine(line);
}
void Host::CaptureLine(std::string_view line) {
    lines_.emplace_back(line);
}
void Host::CaptureStandardError(bool on) {
    captureStandardError_ = on;
}
std::vector<Call> Host::callsTo(std::string_view) const {
    return {};
}
int Host::askCount(std::string_view) const {
    return 0;
}
int32_t Host::expectedSdkVersion() const {
    return 13;
}
std::vector<std::string> Host::referenceFaults() const {
    return {};
}
// The reference is to the host's own list: it ends with the Host, and a later Fault shows through
// it.
const std::vector<std::string>& Host::Finish() {
    return faults_;
}
const std::vector<const void*>& Host::KeptRecords() {
    // A function-local static, so the list is shared between hosts and a reference to it outlives
    // them.
    static std::vector<const void*> kept;
    return kept;
}
const StringInfo* Host::FindString(const void*) const {
    return nullptr;
}
const ObjectInfo* Host::FindObject(const void*) const {
    return nullptr;
}
const ArrayInfo* Host::FindArray(const void*) const {
    return nullptr;
}
std::string Host::Describe(const Value&) const {
    return {};
}
HostObject Host::CreateInstance(std::string_view) {
    throw UsageError("not yet");
}
void Host::DestroyInstance(HostObject) {}
Value Host::GetProperty(HostObject, std::string_view) {
    return {};
}
void Host::SetProperty(HostObject, std::string_view, const Value&) {}
Value Host::GetSharedProperty(std::string_view, std::string_view) {
    return {};
}
void Host::SetSharedProperty(std::string_view, std::string_view, const Value&) {}
Value Host::CallMethod(HostObject, std::string_view, const std::vector<Value>&) {
    return {};
}
Value Host::CallSharedMethod(std::string_view, std::string_view, const std::vector<Value>&) {
    return {};
}
Value Host::CallExtensionMethod(std::string_view, std::string_view, const std::vector<Value>&) {
    return {};
}
HostString Host::NewUserString(std::string_view, Encoding) {
    return nullptr;
}
void Host::Fault(std::string text) {
    faults_.push_back(std::move(text));
}
void Host::Record(std::string entry, std::string args) {
    calls_.push_back({std::move(entry), std::move(args)});
}

std::optional<Plugin> Plugin::Load(const std::string&, std::string* error) {
    if (error) *error = "not yet";
    return std::nullopt;
}
bool Plugin::IsResident(const std::string&) {
    return false;
}
// Starts from the members' initial state and swaps, so `other` is left holding that state.
Plugin::Plugin(Plugin&& other) noexcept {
    *this = std::move(other);
}
// Swapping leaves this object's former handle with `other`, so no handle is lost or held twice.
Plugin& Plugin::operator=(Plugin&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(main_, other.main_);
    std::swap(seam_, other.seam_);
    std::swap(path_, other.path_);
    return *this;
}
Plugin::~Plugin() = default;
bool Plugin::Unload(std::string*) {
    return true;
}

std::optional<Scenario> Scenario::Run(const std::string&, const Settings&, std::string* error,
                                      const RunOptions&) {
    if (error) *error = "not yet";
    return std::nullopt;
}
Scenario::Scenario(Scenario&&) noexcept = default;
Scenario& Scenario::operator=(Scenario&&) noexcept = default;
Scenario::~Scenario() = default;
void Scenario::Release() {}

}  // namespace simhost
