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

namespace simhost {

namespace {

std::string Canonical(const std::string& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path
                 : canonical.make_preferred().string();  // Windows compares module paths with backslashes
}

#if defined(_WIN32)
void* OpenLibrary(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr && error)
        *error = "not a loadable library (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}
void* Symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* OpenLibrary(const std::string& path, std::string* error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error) {
        const char* reason = dlerror();
        *error = std::string("not a loadable library: ") + (reason ? reason : "unknown reason");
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

void Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool Plugin::IsResident(const std::string& path) {
    std::string canonical = Canonical(path);
#if defined(_WIN32)
    return GetModuleHandleA(canonical.c_str()) != nullptr;
#else
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);  // RTLD_NOLOAD still counts a reference
    return true;
#endif
}

std::optional<Plugin> Plugin::Load(const std::string& path, std::string* error) {
    std::string canonical = Canonical(path);
    std::error_code ignored;
    std::filesystem::file_status status = std::filesystem::status(canonical, ignored);
    if (!std::filesystem::exists(status)) {
        Fail(error, path + ": no such file");
        return std::nullopt;
    }
    // A directory, FIFO or device: opening a FIFO would wait for a writer.
    if (!std::filesystem::is_regular_file(status)) {
        Fail(error, path + ": not a regular file");
        return std::nullopt;
    }
    // Before the loader maps it: a truncated image would fault inside REALPluginMain instead.
    {
        std::ifstream in(canonical, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::optional<std::string> damage = ImageDamage(bytes)) {
            Fail(error, path + ": a damaged image: " + *damage);
            return std::nullopt;
        }
    }
    if (IsResident(canonical)) {
        Fail(error, path + ": already loaded in this process; every scenario needs a fresh image");
        return std::nullopt;
    }
    std::string reason;
    void* handle = OpenLibrary(canonical, &reason);
    if (handle == nullptr) {
        Fail(error, path + ": " + reason);
        return std::nullopt;
    }
    auto main = reinterpret_cast<MainFn>(Symbol(handle, "REALPluginMain"));
    if (main == nullptr) {
        CloseLibrary(handle);
        Fail(error, path + ": no REALPluginMain");
        return std::nullopt;
    }
    Plugin plugin;
    plugin.handle_ = handle;
    plugin.main_ = main;
    plugin.path_ = canonical;
    if (auto seam = reinterpret_cast<SeamFn>(Symbol(handle, "ZRKTestSeam"))) plugin.seam_ = seam();
    return plugin;
}

Plugin::Plugin(Plugin&& other) noexcept {
    *this = std::move(other);
}

Plugin& Plugin::operator=(Plugin&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(main_, other.main_);
    std::swap(seam_, other.seam_);
    std::swap(path_, other.path_);
    return *this;
}

Plugin::~Plugin() {
    std::string error;
    if (!Unload(&error)) {
        // A later scenario would meet tables already adapted by this one: no result could be trusted.
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        std::abort();
    }
}

bool Plugin::Unload(std::string* error) {
    if (handle_ == nullptr) return true;
    if (seam_ != nullptr) {
        seam_->captureLine = nullptr;
        seam_->captureContext = nullptr;
    }
    CloseLibrary(handle_);
    handle_ = nullptr;
    main_ = nullptr;
    seam_ = nullptr;
    if (IsResident(path_)) {
        Fail(error, path_ + ": still loaded after unloading");
        return false;
    }
    return true;
}

std::optional<Scenario> Scenario::Run(const std::string& pluginPath, const Settings& settings,
                                      std::string* error, const RunOptions& options) {
    std::optional<Plugin> plugin = Plugin::Load(pluginPath, error);
    if (!plugin) return std::nullopt;
    if (options.refuseAllocation != 0 && plugin->seam() == nullptr) {
        if (error != nullptr) *error = pluginPath + ": no test seam to refuse an allocation through";
        return std::nullopt;
    }
    Scenario scenario;
    scenario.plugin_ = std::move(plugin);
    scenario.host_ = std::make_unique<Host>(settings);
    if (zrk::PlatformSeam* seam = scenario.plugin_->seam();
        seam != nullptr && !options.captureStandardError) {
        seam->captureLine = &Host::CaptureLineThunk;
        seam->captureContext = scenario.host_.get();
    } else {
        scenario.host_->CaptureStandardError(true);
    }
    zrk::PlatformSeam* seam = scenario.plugin_->seam();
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
    if (plugin_ && plugin_->seam() != nullptr) {
        plugin_->seam()->captureLine = nullptr;
        plugin_->seam()->captureContext = nullptr;
    }
    host_.reset();
    plugin_.reset();
}

}  // namespace simhost
