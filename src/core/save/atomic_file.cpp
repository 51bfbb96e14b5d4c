#include "core/save/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "core/naming/path_bytes.h"
#include "core/save/file_platform.h"
#include "core/save/live_temporaries.h"

namespace tondoreel {

namespace {

namespace fs = std::filesystem;

constexpr int TEMP_NAME_ATTEMPTS = 32;
constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit on a path's symbolic links

// --- Names and places. ---

// A name no other writer picks: random per process, counted per call. Short and independent of
// the target's name, so that a target name near the system's length limit still gets a temporary.
std::string fresh_temp_name() {
    static const std::uint64_t process_seed = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return (std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(now);
    }();
    static std::atomic<std::uint64_t> counter{0};
    std::mt19937_64 mix(process_seed + counter.fetch_add(1));
    char name[64];
    std::snprintf(name, sizeof name, ".tondoreel-%016llx.tmp",
                  static_cast<unsigned long long>(mix()));
    return name;
}

fs::path folder_of(const fs::path& target) {
    const fs::path parent = target.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// The file a path leads to once its last component's symbolic links are followed.
fs::path follow_links(const fs::path& target) {
    fs::path path = target;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            return path;
        }
        if (const std::error_code refused = file_platform::may_follow(path, folder_of(path))) {
            throw_error(refused, target);
        }
        const fs::path link = fs::read_symlink(path, error);
        if (error) {
            throw_error(error, target);
        }
        path = link.is_absolute() ? link : folder_of(path) / link;
    }
    throw_errno(ELOOP, target);
}

// The file the save replaces for `target`, once its links are followed; throws for a target
// the save must not replace.
fs::path destination_of(const fs::path& target) {
    // No system takes such a name, and the calls below would read it only up to the NUL: the
    // name of another file, maybe. The message shows the NUL as \0, since it would end the text.
    if (target.native().find(fs::path::value_type{}) != fs::path::string_type::npos) {
        std::string shown;
        for (const char c : path_to_bytes(target)) {
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        }
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), shown);
    }
    fs::path destination = follow_links(target);
    std::error_code error;
    switch (fs::symlink_status(destination, error).type()) {
        case fs::file_type::regular:
            return destination;
        case fs::file_type::not_found:
            // A new file, unless a link was to lead there: cp, too, refuses to write through a
            // link whose file is missing, which may be anywhere.
            if (destination != target) {
                throw_error(SaveRefusal::DANGLING_LINK, target);
            }
            return destination;
        case fs::file_type::directory:
            throw_errno(EISDIR, target);
        case fs::file_type::none:
        case fs::file_type::unknown:
            return destination;  // what keeps us from looking is reported by the save itself
        default:
            // A FIFO would hold the save until someone reads it, a device would take the
            // bytes: neither is a palette.
            throw_error(SaveRefusal::NOT_A_REGULAR_FILE, target);
    }
}

class SaveRefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "save"; }
    std::string message(int value) const override {
        switch (static_cast<SaveRefusal>(value)) {
            case SaveRefusal::NOT_A_REGULAR_FILE:
                return "Not a regular file";
            case SaveRefusal::DANGLING_LINK:
                return "Not writing through a dangling symbolic link";
        }
        return "Refused";
    }
};

// Errors of a folder that takes no new file, where writing over the target may still work.
bool refuses_new_files(std::error_code error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system;
}

// Best effort: makes the rename itself durable. A failure here does not undo a finished save.
void sync_folder(const SaveSystemCalls& calls, const fs::path& folder) {
    const std::optional<int> flags = file_platform::open_flags().folder;
    int dir_fd = -1;
    if (flags && !calls.open(folder, *flags, 0, dir_fd)) {
        calls.sync(dir_fd);
        file_platform::close_file(dir_fd);
    }
}

}  // namespace

const std::error_category& save_refusal_category() {
    static const SaveRefusalCategory category;
    return category;
}

std::error_code make_error_code(SaveRefusal refusal) {
    return {static_cast<int>(refusal), save_refusal_category()};
}

void throw_error(std::error_code error, const fs::path& path) {
    throw std::system_error(error, path_to_bytes(path));
}

void throw_errno(int error_number, const fs::path& path) {
    throw_error({error_number, std::generic_category()}, path);
}

void check_can_save(const fs::path& target, const SaveSystemCalls& calls) {
    // Never committed: the destructor closes the file and removes a named temporary.
    const AtomicFile probe(target, calls);
}

AtomicFile::AtomicFile(fs::path target, const SaveSystemCalls& calls)
    : _calls(&calls), _target(std::move(target)), _destination(destination_of(_target)) {
    const fs::path folder = folder_of(_destination);
    _kept_permissions = file_platform::permission_bits(_destination);
    if (!_open_unnamed(folder)) {
        _open_named(folder);
    }
    _keep_permissions();
}

AtomicFile::~AtomicFile() {
    if (!_committed) {
        _discard();
    }
}

bool AtomicFile::_open_unnamed(const fs::path& folder) {
    // Any refusal (a file system without unnamed files, a folder that takes no new file) is
    // looked at again by the named temporary, whose errors are the ones reported.
    const file_platform::OpenFlags& flags = file_platform::open_flags();
    if (flags.unnamed && !_calls->open(folder, *flags.unnamed, flags.new_file_mode, _fd)) {
        _method = Method::UNNAMED_TEMPORARY;
        return true;
    }
    _fd = -1;
    return false;
}

void AtomicFile::_open_named(const fs::path& folder) {
    const file_platform::OpenFlags& flags = file_platform::open_flags();
    std::error_code error;
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        const fs::path candidate = folder / fresh_temp_name();
        error = _calls->open(candidate, flags.create, flags.new_file_mode, _fd);
        if (!error) {
            _temp_path = candidate;
            add_live_temporary(_temp_path);
            _method = Method::NAMED_TEMPORARY;
            return;
        }
        if (error != std::errc::file_exists) {
            break;
        }
    }
    _fd = -1;
    // Writing over the target in place is the last resort: it risks a damaged palette should
    // the system fail (a full disc, a crash, a lost power) while the target is overwritten.
    // The content is therefore kept in memory and written only by commit(), so that an encoder
    // failure or a cancel never touches the target and the risk is limited to that one write.
    if (refuses_new_files(error) && !_calls->open(_destination, flags.overwrite, 0, _fd)) {
        _method = Method::IN_PLACE;
        return;
    }
    _fd = -1;
    throw_error(error, _target);
}

void AtomicFile::_keep_permissions() const {
    // Best effort: a file we may not give those bits (another owner's set-group-ID bit, say)
    // is still saved, with the bits the system allows.
    if (_kept_permissions && _method != Method::IN_PLACE) {
        file_platform::set_permission_bits(_fd, *_kept_permissions);
    }
}

void AtomicFile::write(const std::uint8_t* data, std::size_t length) {
    if (_method == Method::IN_PLACE) {
        _pending.insert(_pending.end(), data, data + length);
        return;
    }
    DescriptorSink(_fd).write(data, length);
}

void AtomicFile::commit() {
    const std::error_code error =
        _method == Method::IN_PLACE ? _commit_in_place() : _commit_temporary();
    if (error) {
        _discard();
        throw_error(error, _target);
    }
    _committed = true;
    sync_folder(*_calls, folder_of(_destination));
}

std::error_code AtomicFile::_commit_temporary() {
    std::error_code error = _calls->sync(_fd);
    if (!error && _method == Method::UNNAMED_TEMPORARY) {
        // A name cannot be linked over an existing one: the file gets a fresh name first and is
        // renamed over the target like a named temporary. Only a process killed between these
        // two calls leaves that name behind.
        const fs::path folder = folder_of(_destination);
        for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
            const fs::path candidate = folder / fresh_temp_name();
            error = file_platform::link_unnamed(_fd, candidate);
            if (!error) {
                _temp_path = candidate;
                add_live_temporary(_temp_path);
            }
            if (error != std::errc::file_exists) {
                break;
            }
        }
    }
    // close can report a delayed write error (e.g. on network folders); it closes the descriptor
    // whatever it returns.
    if (const std::error_code closed = file_platform::close_file(_fd); closed && !error) {
        error = closed;
    }
    _fd = -1;
    if (!error) {
        error = _calls->rename(_temp_path, _destination);
    }
    if (!error) {
        drop_live_temporary(_temp_path);
        _temp_path.clear();  // it is the target's name now
    }
    return error;
}

std::error_code AtomicFile::_commit_in_place() {
    std::error_code error = file_platform::rewind_file(_fd);
    if (!error) {
        try {
            DescriptorSink(_fd).write(_pending.data(), _pending.size());
        } catch (const std::system_error& e) {
            error = e.code();
        }
    }
    if (!error) {
        error = file_platform::truncate_file(_fd, _pending.size());
    }
    if (!error) {
        error = _calls->sync(_fd);
    }
    file_platform::close_file(_fd);
    _fd = -1;
    return error;
}

void AtomicFile::_discard() noexcept {
    if (_fd >= 0) {
        file_platform::close_file(_fd);
        _fd = -1;
    }
    if (!_temp_path.empty()) {
        std::error_code ignored;
        fs::remove(_temp_path, ignored);
        drop_live_temporary(_temp_path);
        _temp_path.clear();
    }
}

}  // namespace tondoreel
