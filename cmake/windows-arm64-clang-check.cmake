# Windows ARM64 compile check with clang on Linux (--target=aarch64-w64-mingw32).
#
# No ARM64 Windows runtime or import libraries exist on Debian, so nothing is linked: the library's
# objects are compiled for the target's own ABI (LLP64, ARM64 COFF) with the headers of Debian's
# mingw-w64. Those headers are the x86_64 set; the C runtime headers are shared by every mingw-w64
# architecture and libstdc++'s configuration for x86_64 names no processor-specific feature the
# library uses.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(_zrk_mingw_root /usr/x86_64-w64-mingw32)
file(GLOB _zrk_libstdcxx LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*/include/c++)
if(NOT _zrk_libstdcxx OR NOT EXISTS ${_zrk_mingw_root}/include/windows.h)
    message(FATAL_ERROR "mingw-w64 headers not found: apt-get install g++-mingw-w64-x86-64")
endif()
list(GET _zrk_libstdcxx 0 _zrk_libstdcxx)
string(CONCAT _zrk_flags
    " -nostdinc++ -isystem ${_zrk_libstdcxx} -isystem ${_zrk_libstdcxx}/x86_64-w64-mingw32"
    " -isystem ${_zrk_mingw_root}/include")
set(CMAKE_CXX_FLAGS_INIT "${_zrk_flags}")
set(CMAKE_C_FLAGS_INIT " -isystem ${_zrk_mingw_root}/include")

set(CMAKE_FIND_ROOT_PATH ${_zrk_mingw_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
