// Meets a fault a sanitizer halts on while the command's filter of the standard error is in
// place, as a fault of the command would meet it (a sanitizer build's program alone):
//
//   sanitizer_report_child undefined|address|leak drop|pass
//
// "undefined" overflows a signed integer, "address" writes past a heap block, "leak" loses a
// block, which is reported when the process exits, after the filter is gone. "drop" filters as
// -q does, "pass" as the command does by default.
#include <climits>
#include <cstdlib>
#include <string>

#include "library_output.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string fault = argv[1];
    {
        const tondoreel::LibraryOutputFilter filter(std::string(argv[2]) == "drop");
        if (fault == "undefined") {
            volatile int largest = INT_MAX;
            const int past = largest + 1;
            return past == 0 ? 3 : 4;
        }
        if (fault == "address") {
            char* volatile bytes = new char[4];
            bytes[4] = 1;
            delete[] bytes;
            return 3;
        }
    }
    if (fault == "leak") {
        void* volatile lost = std::malloc(64);
        lost = nullptr;
        return lost == nullptr ? 0 : 3;
    }
    return 2;
}
