#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/save/byte_sink.h"
#include "core/save/save_system_calls.h"

namespace tondoreel {

// A file written in full and then put in place of the target in one step, so that readers, and
// any earlier file of that name, never see a half-written one. Until commit() the target is
// untouched, and nothing of the new file is left behind on any way out.
//
// What is replaced is the file itself: a symbolic link at the target is followed and the file
// it leads to is replaced (the link stays), and the replaced file keeps its permission bits.
// A link is followed only to a file that is there: one that leads nowhere is not written
// through (as cp refuses to), and in a sticky world-writable folder (such as /tmp) only a link
// owned by this user or by the folder's owner is followed, as the kernel's protected-symlinks
// rule has it, so that no other user's link can aim the save at a file of ours. A folder or
// another file that is not a regular one (a FIFO, a device) at the target fails the save.
class AtomicFile final : public ByteSink {
public:
    // How the new content reaches the target; chosen when the file is opened.
    enum class Method {
        // An unnamed file in the target's folder (Linux O_TMPFILE), given a name only by
        // commit(): a process killed while writing leaves nothing behind.
        UNNAMED_TEMPORARY,
        // A hidden file of a fresh name beside the target, where the file system has no
        // unnamed files.
        NAMED_TEMPORARY,
        // The folder takes no new file but the target itself is writable: the content is kept
        // in memory and written over the target by commit().
        IN_PLACE,
    };

    // Opens the new file. The folder is never created: a missing folder throws
    // std::system_error with the system's message and the target path, and so does a target
    // refused above (a folder: "Is a directory"; a link not followed: "Permission denied"; the
    // others with the texts of SaveRefusal). Every file is opened, flushed and renamed through
    // `calls`, which must outlive the file.
    explicit AtomicFile(std::filesystem::path target,
                        const SaveSystemCalls& calls = system_save_calls());
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends to the new content. Throws std::system_error with the system's error code.
    void write(const std::uint8_t* data, std::size_t length) override;

    // Flushes the content to the disc and puts it in place of the target. Throws
    // std::system_error whose message reads "<target>: <system text>"; the target is then
    // as it was (IN_PLACE: unless the failure came while overwriting it).
    void commit();

    const std::filesystem::path& target() const { return _target; }
    // The file that is replaced: the target with its symbolic links followed.
    const std::filesystem::path& destination() const { return _destination; }
    Method method() const { return _method; }

private:
    bool _open_unnamed(const std::filesystem::path& folder);
    void _open_named(const std::filesystem::path& folder);
    void _keep_permissions() const;
    std::error_code _commit_temporary();
    std::error_code _commit_in_place();
    void _discard() noexcept;

    const SaveSystemCalls* _calls;
    std::filesystem::path _target;
    std::filesystem::path _destination;
    std::filesystem::path _temp_path;  // the temporary's name, once it has one
    std::optional<unsigned> _kept_permissions;
    std::vector<std::uint8_t> _pending;  // IN_PLACE: the whole content, until commit()
    Method _method = Method::NAMED_TEMPORARY;
    int _fd = -1;
    bool _committed = false;
};

// Targets a save refuses though the system would take them.
enum class SaveRefusal {
    NOT_A_REGULAR_FILE = 1,  // "Not a regular file": a FIFO, a socket, a device
    DANGLING_LINK,           // "Not writing through a dangling symbolic link"
};
const std::error_category& save_refusal_category();
std::error_code make_error_code(SaveRefusal refusal);

// Opens the new file of `target` exactly as a save would, and lets it go again: a save that is
// bound to fail is then known before the work that leads up to it (minutes of decoding, for a
// film). Throws what AtomicFile(target) throws; leaves nothing behind. A folder that takes no
// new file passes when the target is there and writable, since the save writes it in place.
void check_can_save(const std::filesystem::path& target,
                    const SaveSystemCalls& calls = system_save_calls());

// The error for a failed system call on `path`: std::system_error with that code, whose
// message reads "<path>: <system text>".
[[noreturn]] void throw_error(std::error_code error, const std::filesystem::path& path);
[[noreturn]] void throw_errno(int error_number, const std::filesystem::path& path);

}  // namespace tondoreel

template <>
struct std::is_error_code_enum<tondoreel::SaveRefusal> : std::true_type {};
