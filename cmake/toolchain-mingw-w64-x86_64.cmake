# Cross-builds for 64-bit Windows with Debian's mingw-w64, posix threads flavour (std::thread and
# std::mutex come from winpthreads, linked in statically like the rest of the runtime).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-x86_64.cmake ...
#
# scripts/build-windows.sh drives the whole Windows build with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STAVEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STAVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STAVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${STAVEL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${STAVEL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${STAVEL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers, libraries and packages come from the mingw sysroot only, never from the Linux system;
# packages built for this target elsewhere are handed in through <Package>_DIR.
set(CMAKE_FIND_ROOT_PATH /usr/${STAVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not offer Linux libraries to this target.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${STAVEL_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Self-contained binaries: the C and C++ runtimes and winpthreads are linked in, so a module or
# program needs no DLL beyond those every Windows has.
set(stavel_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${stavel_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${stavel_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${stavel_static_runtime}")
unset(stavel_static_runtime)


# Packages built for this target by scripts/build-windows.sh live in one more root beside the
# mingw sysroot.
if(STAVEL_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${STAVEL_WINDOWS_PREFIX})
endif()
