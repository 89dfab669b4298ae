// Loading the plug-in as a real shared library, one scenario per fresh image.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "simhost/image/image_check.h"
#include "simhost/load/plugin.h"

#if defined(_WIN32)
// Last, so that none of its macros reaches the host's declarations.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace zrkhost::load {

using namespace zrkhost::image;
using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// Opens a plug-in as a shared library, runs its REALPluginMain against a fresh host and takes both
// down again, the host first. Control goes from Scenario::Run through Plugin::Load to Start, which
// hands back a refusal before it makes a host. The canonical path ties the steps together: Load
// opens by it, IsResident asks by it, and Unload asks again once the handle is closed. Plugin owns
// the library handle and Scenario owns the plug-in and the host, so a move must leave its source
// without them, or one image would be closed twice.
std::string Canonical(const std::string& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path
                 : canonical.make_preferred().string();  // Windows compares module paths with backslashes
}

#if defined(_WIN32)
// Refused with the loader's reason, which the caller puts after the path.
Result<void*> OpenLibrary(const std::string& path) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        return Refused("not a loadable library (error " + std::to_string(GetLastError()) + ")");
    return reinterpret_cast<void*>(module);
}
void* Symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
Result<void*> OpenLibrary(const std::string& path) {
    // RTLD_NOW binds the symbols here, so an unresolved one is refused as a load failure instead
    // of ending the run at its first call. RTLD_LOCAL keeps the image's symbols from satisfying
    // libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return Refused(std::string("not a loadable library: ") + (reason ? reason : "unknown reason"));
    }
    return handle;
}
void* Symbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
void CloseLibrary(void* handle) {
    dlclose(handle);
}
#endif

}  // namespace

bool Plugin::IsResident(const std::string& path) {
    std::string canonical = Canonical(path);
#if defined(_WIN32)
    // GetModuleHandleA adds no reference, so there is nothing to give back, unlike in the dlopen
    // branch.
    return GetModuleHandleA(canonical.c_str()) != nullptr;
#else
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);  // RTLD_NOLOAD still counts a reference
    return true;
#endif
}

namespace {

// Refused, naming `path`, when it is no regular file: opening a FIFO would wait for a writer.
Result<void> RegularFile(const std::string& path, const std::string& canonical) {
    std::error_code ignored;
    std::filesystem::file_status status = std::filesystem::status(canonical, ignored);
    if (!std::filesystem::exists(status)) return Refused(path + ": no such file");
    if (!std::filesystem::is_regular_file(status)) return Refused(path + ": not a regular file");
    return {};
}

}  // namespace

Result<Plugin> Plugin::Load(const std::string& path) {
    std::string canonical = Canonical(path);
    if (Result<void> regular = RegularFile(path, canonical); !regular) return regular.error();
    std::ifstream in(canonical, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Load(path, bytes);
}

Result<Plugin> Plugin::Load(const std::string& path, std::string_view bytes) {
    std::string canonical = Canonical(path);
    if (Result<void> regular = RegularFile(path, canonical); !regular) return regular.error();
    // Before the loader maps it: a truncated image would fault inside REALPluginMain instead.
    if (Result<void> whole = CheckImageWhole(bytes); !whole)
        return Refused(path + ": a damaged image: " + whole.error().sentence);
    // Must come before OpenLibrary: opening a library that is already mapped succeeds and gives
    // the same image with one more reference, its static tables as the earlier scenario left them.
    if (IsResident(canonical))
        return Refused(path + ": already loaded in this process; every scenario needs a fresh image");
    Result<void*> handle = OpenLibrary(canonical);
    if (!handle) return Refused(path + ": " + handle.error().sentence);
    auto main = reinterpret_cast<MainFn>(Symbol(*handle, "REALPluginMain"));
    if (main == nullptr) {
        // Without this the refused image would stay mapped, and the next Load of the path would be
        // refused as already loaded.
        CloseLibrary(*handle);
        return Refused(path + ": no REALPluginMain");
    }
    Plugin plugin;
    plugin.handle_ = *handle;
    plugin.main_ = main;
    plugin.path_ = canonical;
    if (auto seam = reinterpret_cast<SeamFn>(Symbol(*handle, "ZRKTestSeam"))) plugin.seam_ = seam();
    return plugin;
}

Plugin::Plugin(Plugin&& other) noexcept {
    *this = std::move(other);
}

// Swaps instead of closing: a library this object held passes to `other` and is unloaded when that
// object dies. In the move constructor the fields start out null, so there `other` ends up empty.
Plugin& Plugin::operator=(Plugin&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(main_, other.main_);
    std::swap(seam_, other.seam_);
    std::swap(path_, other.path_);
    return *this;
}

// Quiet for a moved-from plug-in and for one unloaded earlier, even if that unload reported a
// failure, because Unload has set handle_ to null by then.
Plugin::~Plugin() {
    if (Result<void> unloaded = Unload(); !unloaded) {
        // A later scenario would meet tables already adapted by this one: no result could be trusted.
        std::fprintf(stderr, "simhost: %s\n", unloaded.error().sentence.c_str());
        std::abort();
    }
}

Result<void> Plugin::Unload() {
    if (handle_ == nullptr) return {};
    if (seam_ != nullptr) {
        seam_->captureLine = nullptr;
        seam_->captureContext = nullptr;
    }
    CloseLibrary(handle_);
    handle_ = nullptr;
    main_ = nullptr;
    seam_ = nullptr;
    // Closing gives back one reference, so the image outlives it when something else holds
    // another. path_ is not cleared above because this question needs it.
    if (IsResident(path_)) return Failed(path_ + ": still loaded after unloading");
    return {};
}

Result<Scenario> Scenario::Run(const std::string& pluginPath, const Settings& settings,
                               const RunOptions& options) {
    return Start(Plugin::Load(pluginPath), pluginPath, settings, options);
}

Result<Scenario> Scenario::Run(const std::string& pluginPath, std::string_view bytes,
                               const Settings& settings, const RunOptions& options) {
    return Start(Plugin::Load(pluginPath, bytes), pluginPath, settings, options);
}

Result<Scenario> Scenario::Start(Result<Plugin> plugin, const std::string& pluginPath,
                                 const Settings& settings, const RunOptions& options) {
    if (!plugin) return plugin.error();
    if (options.refuseAllocation != 0 && plugin->seam() == nullptr)
        return Refused(pluginPath + ": no test seam to refuse an allocation through");
    Scenario scenario;
    scenario.plugin_ = std::move(*plugin);
    // The host lives on the heap, so the address stored in captureContext below stays valid when
    // the Scenario is moved out as the result.
    scenario.host_ = std::make_unique<Host>(settings);
    if (zrk::PlatformSeam* seam = scenario.plugin_->seam();
        seam != nullptr && !options.captureStandardError) {
        seam->captureLine = &Host::CaptureLineThunk;
        seam->captureContext = scenario.host_.get();
    } else {
        scenario.host_->CaptureStandardError(true);
    }
    zrk::PlatformSeam* seam = scenario.plugin_->seam();
    // The refusal is armed for RunPluginMain alone and set back to 0 after it, so allocations in
    // later calls into the plug-in go through.
    if (options.refuseAllocation != 0) seam->failAllocationAt = options.refuseAllocation;
    scenario.host_->RunPluginMain(scenario.plugin_->main(), options.nullResolver);
    if (options.refuseAllocation != 0) seam->failAllocationAt = 0;
    return scenario;
}

Scenario::Scenario(Scenario&& other) noexcept {
    *this = std::move(other);
}

Scenario& Scenario::operator=(Scenario&& other) noexcept {
    if (this != &other) {
        Release();
        // Release has emptied both members, so this constructs the plug-in by move. A moved-from
        // optional still counts as holding a value, which is why other.plugin_ is reset
        // afterwards.
        plugin_ = std::move(other.plugin_);
        host_ = std::move(other.host_);
        other.plugin_.reset();
    }
    return *this;
}

Scenario::~Scenario() {
    Release();
}

// The host goes first: its end-of-scenario checks read records that live in the plug-in's image.
void Scenario::Release() {
    // The seam must let go of the host before the host is destroyed, or a line written later would
    // go through a dangling captureContext.
    if (plugin_ && plugin_->seam() != nullptr) {
        plugin_->seam()->captureLine = nullptr;
        plugin_->seam()->captureContext = nullptr;
    }
    host_.reset();
    plugin_.reset();
}

}  // namespace zrkhost::load
