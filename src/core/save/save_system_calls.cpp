/*
 * Fills a constant table with file_platform's functions, so the returned reference stays valid
 * until the process ends.
 */
#include "core/save/save_system_calls.h"

#include "core/save/file_platform.h"

namespace tondoreel {

const SaveSystemCalls& system_save_calls() {
    static constexpr SaveSystemCalls SYSTEM_CALLS{
        file_platform::open_file, file_platform::sync_file, file_platform::replace_file};
    return SYSTEM_CALLS;
}

}  // namespace tondoreel
