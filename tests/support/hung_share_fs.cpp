// A filesystem whose reads can hang, as a network share that stopped answering hangs: mounted
// by the tests at MOUNTPOINT, it serves the files of BACKING_FOLDER read-only, and every read of
// a file whose name holds "stuck" blocks until the test releases it; a file whose name holds
// "hangs late" answers its first 64 KiB and blocks past them, as a share that stops answering
// while a file is being opened; a file whose name holds "midway" answers the reads of its first
// half and blocks on the others, as a share that stops answering in the middle of a film: by
// then its reading has opened its decoder.
//
//   hung_share_fs MOUNTPOINT BACKING_FOLDER
//
// Prints "mounted" once the share is there, and "blocked NAME" each time a read starts to hang.
// A line "release" on standard input lets every hung read, and every later one, go on; a line
// "count" is answered with "files N": how many files had a read hang so far. The end of
// standard input also releases the reads, then unmounts the share and ends the program.
#define FUSE_USE_VERSION FUSE_MAKE_VERSION(3, 12)

#include <dirent.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// Enough for every read that hangs at once, so that the others are still answered.
constexpr unsigned MAX_THREADS = 256;

std::string g_backing;
std::mutex g_mutex;
std::condition_variable g_released_changed;
bool g_released = false;
std::set<std::string> g_hung_files;

std::string backing_path(const char* path) {
    return g_backing + path;
}

// What a file that hangs late still answers.
constexpr off_t ANSWERED_BYTES = 64 * 1024;

bool name_holds(const char* path, const char* word) {
    const char* name = std::strrchr(path, '/');
    return std::strstr(name == nullptr ? path : name, word) != nullptr;
}

bool hangs(const char* path) {
    return name_holds(path, "stuck") || name_holds(path, "hangs late") ||
           name_holds(path, "midway");
}

// Whether a read of `size` bytes at `offset` of the file `fd` at `path` hangs.
bool hangs_at(const char* path, int fd, off_t offset, size_t size) {
    if (name_holds(path, "stuck")) {
        return true;
    }
    const off_t end = offset + static_cast<off_t>(size);
    if (name_holds(path, "hangs late")) {
        return end > ANSWERED_BYTES;
    }
    struct stat status {};
    return name_holds(path, "midway") && ::fstat(fd, &status) == 0 && end > status.st_size / 2;
}

void say(const std::string& line) {
    const std::lock_guard lock(g_mutex);
    std::cout << line << std::endl;
}

void release() {
    const std::lock_guard lock(g_mutex);
    g_released = true;
    g_released_changed.notify_all();
}

int share_getattr(const char* path, struct stat* status, fuse_file_info*) {
    return ::lstat(backing_path(path).c_str(), status) == 0 ? 0 : -errno;
}

int share_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    DIR* folder = ::opendir(backing_path(path).c_str());
    if (folder == nullptr) {
        return -errno;
    }
    while (const dirent* item = ::readdir(folder)) {
        fill(buffer, item->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    ::closedir(folder);
    return 0;
}

int share_open(const char* path, fuse_file_info* file) {
    if ((file->flags & O_ACCMODE) != O_RDONLY) {
        return -EROFS;
    }
    const int fd = ::open(backing_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<std::uint64_t>(fd);
    // Every read of a hanging file comes here, never from the kernel's cache.
    file->direct_io = hangs(path) ? 1 : 0;
    return 0;
}

int share_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    if (hangs_at(path, static_cast<int>(file->fh), offset, size)) {
        std::unique_lock lock(g_mutex);
        if (!g_released) {
            g_hung_files.insert(path);
            std::cout << "blocked " << (std::strrchr(path, '/') + 1) << std::endl;
            g_released_changed.wait(lock, [] { return g_released; });
        }
    }
    const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int share_release(const char*, fuse_file_info* file) {
    ::close(static_cast<int>(file->fh));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: hung_share_fs MOUNTPOINT BACKING_FOLDER\n";
        return 2;
    }
    g_backing = argv[2];
    fuse_operations operations{};
    operations.getattr = share_getattr;
    operations.readdir = share_readdir;
    operations.open = share_open;
    operations.read = share_read;
    operations.release = share_release;

    char program[] = "hung_share_fs";
    char option[] = "-o";
    char options[] = "ro,fsname=hung_share";
    char* fuse_argv[] = {program, option, options, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
    fuse* share = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (share == nullptr || fuse_mount(share, argv[1]) != 0) {
        std::cerr << "hung_share_fs: cannot mount " << argv[1] << '\n';
        return 1;
    }
    say("mounted");

    std::thread input([share] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "release") {
                release();
            } else if (line == "count") {
                const std::lock_guard lock(g_mutex);
                std::cout << "files " << g_hung_files.size() << std::endl;
            }
        }
        release();
        fuse_exit(share);
        // Wakes the loop's threads, which wait for the kernel's next request.
        fuse_unmount(share);
    });
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, MAX_THREADS);
    fuse_loop_mt(share, config);
    fuse_loop_cfg_destroy(config);
    input.join();
    fuse_destroy(share);
    return 0;
}
