# Linux ARM64 with Debian's g++-aarch64-linux-gnu, programs run under qemu-user.
#
# The target's own sysroot (/usr/aarch64-linux-gnu, from the cross toolchain's libc packages) is
# handed to qemu, so the test programs find the ARM64 loader and libstdc++ there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_zrk_triple aarch64-linux-gnu)
set(_zrk_sysroot /usr/${_zrk_triple})
find_program(_zrk_cross_cxx NAMES ${_zrk_triple}-g++)
if(NOT _zrk_cross_cxx)
    message(FATAL_ERROR "${_zrk_triple}-g++ not found: apt-get install g++-aarch64-linux-gnu")
endif()
set(CMAKE_CXX_COMPILER ${_zrk_cross_cxx})
set(CMAKE_C_COMPILER ${_zrk_triple}-gcc)

set(CMAKE_FIND_ROOT_PATH ${_zrk_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(_zrk_qemu NAMES qemu-aarch64 qemu-aarch64-static)
if(_zrk_qemu)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${_zrk_qemu} -L ${_zrk_sysroot})
endif()
