// GoogleTest copies every failure and skip to the debugger with OutputDebugStringA. Under Wine
// on an emulated CPU that call corrupts the caller's stack and ends the run, so the test
// programs take this silent one instead: their results still go to the console.
#include <windows.h>

namespace {
void WINAPI Quiet(LPCSTR) {}
}  // namespace

// The import slot through which callers reach the system's function.
#if defined(__i386__)
extern "C" void(WINAPI* const gQuietDebugOutput)(LPCSTR) asm("__imp__OutputDebugStringA@4");
#else
extern "C" void(WINAPI* const gQuietDebugOutput)(LPCSTR) asm("__imp_OutputDebugStringA");
#endif
extern "C" void(WINAPI* const gQuietDebugOutput)(LPCSTR) = Quiet;
