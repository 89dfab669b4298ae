# Release build of the plug-in for Windows on ARM64 with clang-cl, on a Windows machine.
#
# With a Visual Studio generator this is the ClangCL toolset on the ARM64 platform (Visual Studio
# 2022 with "C++ Clang tools for Windows" and "MSVC ARM64 build tools"). With Ninja, run from a
# developer prompt set up for ARM64 (vcvarsall.bat x64_arm64 or arm64), which gives the ARM64
# libraries and the Windows SDK; clang-cl and lld-link come from LLVM on the PATH. The runtime is
# linked statically, as with MSVC.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

if(CMAKE_GENERATOR MATCHES "Visual Studio")
    if(NOT CMAKE_GENERATOR_PLATFORM)
        set(CMAKE_GENERATOR_PLATFORM ARM64)
    endif()
    if(NOT CMAKE_GENERATOR_TOOLSET)
        set(CMAKE_GENERATOR_TOOLSET ClangCL)
    endif()
else()
    set(CMAKE_C_COMPILER clang-cl)
    set(CMAKE_CXX_COMPILER clang-cl)
    set(CMAKE_C_COMPILER_TARGET aarch64-pc-windows-msvc)
    set(CMAKE_CXX_COMPILER_TARGET aarch64-pc-windows-msvc)
    set(CMAKE_LINKER lld-link)
endif()

set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
