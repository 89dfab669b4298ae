// Parts of the host still to come: until then they answer as an empty host would.
#include "simhost/host.h"
#include "simhost/host_model.h"

namespace simhost {

// An empty body is enough to complete the type, which the owning pointer in the scope needs before
// its destructor can be compiled.
struct PluginCallScope::Capture {};
// Only the host reference is kept: no call depth is counted and no output redirected.
PluginCallScope::PluginCallScope(Host& host) : host_(host) {}
PluginCallScope::~PluginCallScope() = default;

void* Host::Resolve(const char*) {
    return nullptr;
}

// Throws for every class name, whereas the property and method calls below quietly return an empty
// value.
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

// Fails for every path, and writes the reason only when the caller passed somewhere to put it.
std::optional<Plugin> Plugin::Load(const std::string&, std::string* error) {
    if (error) *error = "not yet";
    return std::nullopt;
}
bool Plugin::IsResident(const std::string&) {
    return false;
}
// The swap hands `other` the initial member values of this new object.
Plugin::Plugin(Plugin&& other) noexcept {
    *this = std::move(other);
}
// What this object held moves into `other` and stays there until that one is destroyed or assigned
// again.
Plugin& Plugin::operator=(Plugin&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(main_, other.main_);
    std::swap(seam_, other.seam_);
    std::swap(path_, other.path_);
    return *this;
}
Plugin::~Plugin() = default;
// Reports success without touching the handle or the error text.
bool Plugin::Unload(std::string*) {
    return true;
}

std::optional<Scenario> Scenario::Run(const std::string&, const Settings&, std::string* error,
                                      const RunOptions&) {
    // Neither the path nor the settings are looked at before this answer.
    if (error) *error = "not yet";
    return std::nullopt;
}
Scenario::Scenario(Scenario&&) noexcept = default;
Scenario& Scenario::operator=(Scenario&&) noexcept = default;
Scenario::~Scenario() = default;
void Scenario::Release() {}

}  // namespace simhost
