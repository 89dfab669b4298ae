# Windows x86_64 with Debian's mingw-w64 (g++-mingw-w64-x86-64), programs run under Wine.
#
# Everything is linked with the static runtime, so the plug-in, the reference host and the test
# programs need nothing beside the system DLLs; that is also what the plug-in must do for real.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_zrk_triple x86_64-w64-mingw32)
# The posix-threads variant is preferred: std::thread and friends need it; win32 serves otherwise.
foreach(_zrk_variant -posix "" -win32)
    find_program(_zrk_mingw_cxx NAMES ${_zrk_triple}-g++${_zrk_variant})
    if(_zrk_mingw_cxx)
        find_program(_zrk_mingw_cc NAMES ${_zrk_triple}-gcc${_zrk_variant})
        break()
    endif()
endforeach()
if(NOT _zrk_mingw_cxx)
    message(FATAL_ERROR "${_zrk_triple}-g++ not found: apt-get install g++-mingw-w64-x86-64")
endif()
set(CMAKE_CXX_COMPILER ${_zrk_mingw_cxx})
set(CMAKE_C_COMPILER ${_zrk_mingw_cc})
set(CMAKE_RC_COMPILER ${_zrk_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_zrk_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# zlib too (libz-mingw-w64-dev ships both): FindZLIB would take the import library first.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and test discovery run the programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/cross/wine-run.sh)
