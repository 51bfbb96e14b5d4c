#include "sanitizer_reports.h"

#ifdef TONDOREEL_SANITIZERS
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#endif

namespace tondoreel {

#ifdef TONDOREEL_SANITIZERS

namespace {

// The sanitizers' own options before the user's: every runtime ends a process it halts with
// SANITIZER_EXIT_STATUS, and UndefinedBehaviorSanitizer says where it was.
constexpr char ADDRESS_DEFAULTS[] = "exitcode=99";
constexpr char UNDEFINED_DEFAULTS[] = "exitcode=99:print_stacktrace=1";

constexpr int exit_status_of(const char* options) {
    int status = 0;
    for (const char* digit = options + std::char_traits<char>::length("exitcode=");
         *digit >= '0' && *digit <= '9'; ++digit) {
        status = status * 10 + (*digit - '0');
    }
    return status;
}
static_assert(exit_status_of(ADDRESS_DEFAULTS) == SANITIZER_EXIT_STATUS);
static_assert(exit_status_of(UNDEFINED_DEFAULTS) == SANITIZER_EXIT_STATUS);

using SetReportFd = void (*)(void*);

// Whether the user's options send the reports to a file or the system log.
bool reports_sent_elsewhere() {
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* options = std::getenv(variable);
        if (options != nullptr && (std::strstr(options, "log_path") != nullptr ||
                                   std::strstr(options, "log_to_syslog") != nullptr)) {
            return true;
        }
    }
    return false;
}

int add_object_name(dl_phdr_info* info, std::size_t, void* names) {
    static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
    return 0;
}

// Every runtime's own setter: GCC links each sanitizer's runtime as a library of its own, with
// its own copy of the report's destination, and the program's lookup of the name finds only the
// first of them.
std::set<SetReportFd> report_fd_setters() {
    std::vector<std::string> names;
    dl_iterate_phdr(add_object_name, &names);
    std::set<SetReportFd> setters;
    for (const std::string& name : names) {
        // The program itself has no name; its handle looks the name up as the program does.
        void* object = ::dlopen(name.empty() ? nullptr : name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (object == nullptr) {
            continue;
        }
        if (void* setter = ::dlsym(object, "__sanitizer_set_report_fd"); setter != nullptr) {
            setters.insert(reinterpret_cast<SetReportFd>(setter));
        }
        ::dlclose(object);
    }
    return setters;
}

}  // namespace

void send_sanitizer_reports_to(int fd) {
    if (reports_sent_elsewhere()) {
        return;
    }
    for (const SetReportFd set_report_fd : report_fd_setters()) {
        // A runtime of its own copy: when UndefinedBehaviorSanitizer's runtime starts, at its
        // first report, it resets the address sanitizer's destination and closes the descriptor
        // that one had. The copies stay open with the process, since a runtime may have closed
        // its own already, and closing the number again could close someone else's file.
        const int own = fd == STDERR_FILENO ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        // The runtimes take the descriptor's number in a pointer's place.
        set_report_fd(reinterpret_cast<void*>(  // NOLINT(performance-no-int-to-ptr)
            static_cast<std::uintptr_t>(own < 0 ? fd : own)));
    }
}

#else

void send_sanitizer_reports_to(int) {}

#endif

}  // namespace tondoreel

#ifdef TONDOREEL_SANITIZERS
// The runtimes ask for these at start-up; the user's options (ASAN_OPTIONS, UBSAN_OPTIONS)
// come after them and win.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return tondoreel::ADDRESS_DEFAULTS;
}
extern "C" const char* __ubsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return tondoreel::UNDEFINED_DEFAULTS;
}
#endif
