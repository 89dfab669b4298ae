# Windows ARM64 with Zig 0.11 (clang, the mingw-w64 runtime, libc++ and libunwind for
# aarch64-windows-gnu), programs run under arm64 Wine in qemu (scripts/cross/arm64-wine.sh).
#
# The compiler comes from scripts/cross/zig-toolchain.sh, which fetches, checks and patches it;
# its wrapper folder is found through ZRK_ZIG_BIN or by running that script. Zig links the C and
# C++ runtime statically, so every image needs only the system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

if(NOT ZRK_ZIG_BIN AND DEFINED ENV{ZRK_ZIG_BIN})
    set(ZRK_ZIG_BIN $ENV{ZRK_ZIG_BIN})
endif()
if(NOT ZRK_ZIG_BIN)
    execute_process(
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/cross/zig-toolchain.sh
        OUTPUT_VARIABLE ZRK_ZIG_BIN OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _zrk_zig_status)
    if(NOT _zrk_zig_status EQUAL 0)
        message(FATAL_ERROR "scripts/cross/zig-toolchain.sh failed: no Zig toolchain")
    endif()
endif()
# Try-compiles configure their own projects: the folder goes with them.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZRK_ZIG_BIN)
set(ZRK_ZIG_BIN ${ZRK_ZIG_BIN} CACHE PATH "Folder of the Zig compiler wrappers")

set(CMAKE_C_COMPILER ${ZRK_ZIG_BIN}/zig-cc)
set(CMAKE_CXX_COMPILER ${ZRK_ZIG_BIN}/zig-c++)
set(CMAKE_C_COMPILER_TARGET aarch64-windows-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-windows-gnu)
set(CMAKE_AR ${ZRK_ZIG_BIN}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZRK_ZIG_BIN}/zig-ranlib CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER_AR ${CMAKE_AR})
set(CMAKE_CXX_COMPILER_RANLIB ${CMAKE_RANLIB})
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/cross/arm64-wine.sh)
