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

bool takes_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Every way of opening comes here: the C library's own openat, unless the file never answers.
int open_or_hang(int folder, const char* path, int flags, mode_t mode) {
    if (never_answers(path)) {
        hang();
    }
    using OpenAt = int(int, const char*, int, ...);
    static auto* const real = reinterpret_cast<OpenAt*>(::dlsym(RTLD_NEXT, "openat"));
    return real(folder, path, flags, mode);
}

}  // namespace

// The mode that follows `flags` among a variadic function's arguments, when the flags take one.
#define MODE_AFTER(flags)                 \
    mode_t mode = 0;                      \
    if (takes_mode(flags)) {              \
        va_list arguments;                \
        va_start(arguments, flags);       \
        mode = va_arg(arguments, mode_t); \
        va_end(arguments);                \
    }

extern "C" {

int open(const char* path, int flags, ...) {
    MODE_AFTER(flags)
    return open_or_hang(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    MODE_AFTER(flags)
    return open_or_hang(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    MODE_AFTER(flags)
    return open_or_hang(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    MODE_AFTER(flags)
    return open_or_hang(folder, path, flags, mode);
}

// What a fortified build calls in place of open.
int __open_2(const char* path, int flags) {  // NOLINT(bugprone-reserved-identifier): its name
    return open_or_hang(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {  // NOLINT(bugprone-reserved-identifier): its name
    return open_or_hang(AT_FDCWD, path, flags, 0);
}

}  // extern "C"
