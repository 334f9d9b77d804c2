# Cross-build for 32-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-i686):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(OMBRY_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${OMBRY_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${OMBRY_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${OMBRY_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${OMBRY_MINGW_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${OMBRY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The add-in and the host carry their own C++ run-time, so that the
# spreadsheet needs no mingw DLLs beside ombry.xll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Doubles in SSE2 registers, rounded to 64 bits at every step as on x86-64,
# rather than in the x87 unit's 80-bit registers: the same book then gives
# the same digits on both builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
