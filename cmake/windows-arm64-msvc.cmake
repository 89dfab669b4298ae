# Release build of the plug-in for Windows on ARM64 with MSVC (cl), on a Windows machine.
#
# With a Visual Studio generator the ARM64 platform is chosen here (no developer prompt needed;
# Visual Studio 2022 with "MSVC ARM64 build tools"). With Ninja, run from a developer prompt set
# up for ARM64 (vcvarsall.bat x64_arm64 on an x64 machine, arm64 on an ARM64 one): cl is taken
# from there. The C and C++ runtime are linked statically, so the DLL needs nothing beside the
# system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

if(CMAKE_GENERATOR MATCHES "Visual Studio")
    if(NOT CMAKE_GENERATOR_PLATFORM)
        set(CMAKE_GENERATOR_PLATFORM ARM64)
    endif()
else()
    set(CMAKE_C_COMPILER cl)
    set(CMAKE_CXX_COMPILER cl)
endif()

set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
