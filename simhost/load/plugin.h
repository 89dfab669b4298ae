// Loading a plug-in into the host model: the plug-in as a real shared library, and one scenario
// per freshly loaded image.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "simhost/model/host.h"
#include "simhost/text/result.h"

namespace zrkhost::load {

// A plug-in loaded as a real shared library. Registration changes the library's static tables in
// place, so every scenario needs a fresh image: Load refuses a file that is already loaded in the
// process, and unloading checks that the image is really gone (and aborts loudly if not).
class Plugin {
  public:
    using MainFn = void (*)(zrk::HostResolver);
    using SeamFn = zrk::PlatformSeam* (*)();

    // Refused, in one line naming the path, when the file is missing, is not a regular file, is a
    // damaged image, is not a shared library, lacks REALPluginMain or is loaded already.
    static text::Result<Plugin> Load(const std::string& path);
    // The same, the damage checked in `bytes`, the file's bytes its caller has read already.
    static text::Result<Plugin> Load(const std::string& path, std::string_view bytes);
    // Whether a library of this path is loaded in the process now.
    static bool IsResident(const std::string& path);

    Plugin(Plugin&& other) noexcept;
    Plugin& operator=(Plugin&& other) noexcept;
    ~Plugin();

    MainFn main() const { return main_; }
    // The test seam of the test plug-in (ZRKTestSeam), or null for the production plug-in.
    zrk::PlatformSeam* seam() const { return seam_; }
    const std::string& path() const { return path_; }
    // Unloads now; a failure naming the path when the image stayed resident.
    text::Result<void> Unload();

  private:
    Plugin() = default;
    void* handle_ = nullptr;
    MainFn main_ = nullptr;
    zrk::PlatformSeam* seam_ = nullptr;
    std::string path_;
};

struct RunOptions {
    bool nullResolver = false;          // REALPluginMain(null)
    bool captureStandardError = false;  // capture stderr even when the plug-in has a seam
    // Through the plug-in's seam, the Nth platform allocation of REALPluginMain (counted from 1 on
    // the fresh image) is refused; 0 refuses none. Needs the test plug-in.
    int64_t refuseAllocation = 0;
};

// One scenario: a freshly loaded plug-in, a host with the given settings, REALPluginMain called.
// The host is destroyed before the plug-in is unloaded.
class Scenario {
  public:
    // Refused as Plugin::Load refuses, and when an allocation is to be refused without a seam.
    static text::Result<Scenario> Run(const std::string& pluginPath, const model::Settings& settings,
                                      const RunOptions& options = {});
    // The same, the plug-in's bytes read by the caller (Plugin::Load).
    static text::Result<Scenario> Run(const std::string& pluginPath, std::string_view bytes,
                                      const model::Settings& settings, const RunOptions& options = {});
    Scenario(Scenario&&) noexcept;
    Scenario& operator=(Scenario&&) noexcept;
    ~Scenario();

    model::Host& host() { return *host_; }
    Plugin& plugin() { return *plugin_; }

  private:
    Scenario() = default;
    static text::Result<Scenario> Start(text::Result<Plugin> plugin, const std::string& pluginPath,
                                        const model::Settings& settings, const RunOptions& options);
    void Release();
    std::optional<Plugin> plugin_;
    std::unique_ptr<model::Host> host_;
};

}  // namespace zrkhost::load
