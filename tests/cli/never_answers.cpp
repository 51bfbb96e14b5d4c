// Preloaded into the program by a test: opening a file whose name holds "never-answers" blocks
// for good, as opening a file of a network folder that stopped answering does. Every other
// file opens as usual.
#undef _FORTIFY_SOURCE  // its inline `open` would stand in the way of ours

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace {

bool never_answers(const char* path) {
    return path != nullptr && std::strstr(path, "never-answers") != nullptr;
}

[[noreturn]] void hang() {
    for (;;) {
        ::pause();
    }
}

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

bool takes_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

}  // namespace

#define MODE_OF(flags)                    \
    mode_t mode = 0;                      \
    if (takes_mode(flags)) {              \
        va_list arguments;                \
        va_start(arguments, flags);       \
        mode = va_arg(arguments, mode_t); \
        va_end(arguments);                \
    }

extern "C" {

int open(const char* path, int flags, ...) {
    MODE_OF(flags)
    if (never_answers(path)) {
        hang();
    }
    static auto* const real = next<int(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    MODE_OF(flags)
    if (never_answers(path)) {
        hang();
    }
    static auto* const real = next<int(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    MODE_OF(flags)
    if (never_answers(path)) {
        hang();
    }
    static auto* const real = next<int(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    MODE_OF(flags)
    if (never_answers(path)) {
        hang();
    }
    static auto* const real = next<int(int, const char*, int, ...)>("openat64");
    return real(folder, path, flags, mode);
}

int __open_2(const char* path, int flags) {
    if (never_answers(path)) {
        hang();
    }
    static auto* const real = next<int(const char*, int)>("__open_2");
    return real(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (never_answers(path)) {
        hang();
    }
    static auto* const real = next<int(const char*, int)>("__open64_2");
    return real(path, flags);
}

}  // extern "C"
