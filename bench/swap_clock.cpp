// Preloaded into every program of the paced comparison (LD_PRELOAD): records the moment each
// buffer swap returns, on CLOCK_MONOTONIC, one line of nanoseconds per swap, to the file named by
// TOLVAR_SWAP_LOG. The same code times every program, whatever its library.
//
// Programs reach glXSwapBuffers three ways: linked to libGL (Allegro, SFML), through dlsym on a
// libGL they opened themselves (GLFW inside raylib) or through glXGetProcAddress, itself found by
// dlsym (SDL2). All three are answered with the wrappers below. The dlsym wrapper is built only
// into the variant for programs that open libGL themselves (TOLVAR_SWAP_CLOCK_DLSYM): it cannot
// pass on a lookup relative to its caller (RTLD_NEXT), which a sanitizer's runtime makes.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using SwapFn = void (*)(void*, unsigned long);
using EglSwapFn = unsigned (*)(void*, void*);
using ProcFn = void* (*)(const unsigned char*);
using DlsymFn = void* (*)(void*, const char*);

SwapFn realGlxSwap = nullptr;
EglSwapFn realEglSwap = nullptr;
ProcFn realGetProc = nullptr;
ProcFn realGetProcArb = nullptr;
int logFd = -2;

template <typename F>
F as(void* p) {
    return reinterpret_cast<F>(p);
}

// libc's own dlsym, found by version so that the dlsym below is not found again.
void* realDlsym(void* handle, const char* name) {
    static DlsymFn next = nullptr;
    if (next == nullptr) {
        next = as<DlsymFn>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
        if (next == nullptr) {
            next = as<DlsymFn>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
        }
    }
    return next(handle, name);
}

// libGL wherever the program has it: linked, or opened by the program.
void* glSymbol(const char* name) {
    void* f = realDlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
        f = gl != nullptr ? realDlsym(gl, name) : nullptr;
    }
    return f;
}

void record() {
    if (logFd == -2) {
        const char* path = std::getenv("TOLVAR_SWAP_LOG");
        logFd = path != nullptr
                    ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644)
                    : -1;
    }
    if (logFd < 0) {
        return;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    // One write per swap: nothing is lost when the program is ended by a signal.
    if (write(logFd, line, static_cast<size_t>(n)) != n) {
        logFd = -1;
    }
}

}  // namespace

extern "C" {

void glXSwapBuffers(void* dpy, unsigned long drawable) {
    if (realGlxSwap == nullptr) {
        realGlxSwap = as<SwapFn>(glSymbol("glXSwapBuffers"));
    }
    realGlxSwap(dpy, drawable);
    record();
}

unsigned eglSwapBuffers(void* dpy, void* surface) {
    if (realEglSwap == nullptr) {
        realEglSwap = as<EglSwapFn>(realDlsym(RTLD_NEXT, "eglSwapBuffers"));
    }
    const unsigned ok = realEglSwap(dpy, surface);
    record();
    return ok;
}

void* glXGetProcAddress(const unsigned char* name);
void* glXGetProcAddressARB(const unsigned char* name);

}  // extern "C"

namespace {

void* wrapperFor(const char* name) {
    if (std::strcmp(name, "glXSwapBuffers") == 0) {
        return reinterpret_cast<void*>(glXSwapBuffers);
    }
    if (std::strcmp(name, "eglSwapBuffers") == 0) {
        return reinterpret_cast<void*>(eglSwapBuffers);
    }
    return nullptr;
}

}  // namespace

extern "C" {

void* glXGetProcAddress(const unsigned char* name) {
    void* mine = wrapperFor(reinterpret_cast<const char*>(name));
    if (mine != nullptr) {
        return mine;
    }
    if (realGetProc == nullptr) {
        realGetProc = as<ProcFn>(glSymbol("glXGetProcAddress"));
    }
    return realGetProc(name);
}

void* glXGetProcAddressARB(const unsigned char* name) {
    void* mine = wrapperFor(reinterpret_cast<const char*>(name));
    if (mine != nullptr) {
        return mine;
    }
    if (realGetProcArb == nullptr) {
        realGetProcArb = as<ProcFn>(glSymbol("glXGetProcAddressARB"));
    }
    return realGetProcArb(name);
}

#ifdef TOLVAR_SWAP_CLOCK_DLSYM
// Keeps the library's own entry points, so that the wrappers need not look for them again.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
void* dlsym(void* handle, const char* name) noexcept {
    void* real = realDlsym(handle, name);
    if (real == nullptr) {
        return real;
    }
    if (std::strcmp(name, "glXSwapBuffers") == 0) {
        realGlxSwap = as<SwapFn>(real);
        return reinterpret_cast<void*>(glXSwapBuffers);
    }
    if (std::strcmp(name, "eglSwapBuffers") == 0) {
        realEglSwap = as<EglSwapFn>(real);
        return reinterpret_cast<void*>(eglSwapBuffers);
    }
    if (std::strcmp(name, "glXGetProcAddress") == 0) {
        realGetProc = as<ProcFn>(real);
        return reinterpret_cast<void*>(glXGetProcAddress);
    }
    if (std::strcmp(name, "glXGetProcAddressARB") == 0) {
        realGetProcArb = as<ProcFn>(real);
        return reinterpret_cast<void*>(glXGetProcAddressARB);
    }
    return real;
}

#endif

}  // extern "C"
