# What both MinGW-w64 toolchains share: Debian's posix-thread compilers for the processor
# that the including file names, linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(tarnwick_mingw_triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${tarnwick_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarnwick_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${tarnwick_mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${tarnwick_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# No DLL of the compiler's runtime is needed next to the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run under Wine; a run that the emulator beneath Wine crashes is made once more.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/win32/wine-test.sh)
