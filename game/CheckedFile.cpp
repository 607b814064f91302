/*
 * Reads a whole file into memory through a single descriptor, asking the caller's problemOf before
 * the first byte and again after each chunk whether to go on. Platform differences sit in wrappers
 * with matching signatures, so the reading itself is written once. An empty problem means carry
 * on: the read loop runs on that condition, and bytes are left empty unless the end of the file is
 * reached.
 */
#include "game/CheckedFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>

#include <filesystem>
#else
#include <unistd.h>
#endif

namespace tolvar {

namespace {

// The few descriptor calls, one set per platform, so the reading below is one code path.
#ifdef _WIN32
using FileStatus = struct _stat64;
int openFile(const std::string& path) {
    // The name is UTF-8: the wide call reads it whatever the ANSI code page.
    return _wopen(std::filesystem::u8path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
// Windows opens no directory as a file: its status then says what the name is.
bool isDirectory(const std::string& path) {
    // With an error_code a failed lookup gives false instead of throwing, so a missing name keeps
    // the error of the open.
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}
int statusOf(int fd, FileStatus& status) { return _fstat64(fd, &status); }
long readSome(int fd, char* into, unsigned size) { return _read(fd, into, size); }
void closeFile(int fd) { _close(fd); }
#else
using FileStatus = struct stat;
int openFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, for good if none comes.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
// Here a directory opens for reading without error and its status then tells the kind, so a failed
// open has nothing more to ask.
bool isDirectory(const std::string& /*path*/) { return false; }
int statusOf(int fd, FileStatus& status) { return fstat(fd, &status); }
long readSome(int fd, char* into, unsigned size) { return read(fd, into, size); }
void closeFile(int fd) { close(fd); }
#endif

// S_IFMT keeps only the type bits: octal 0100644, a plain file with its permissions, becomes
// S_IFREG.
FileKind kindOf(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileKind::Regular;
        case S_IFDIR:
            return FileKind::Directory;
        case S_IFIFO:
            return FileKind::Pipe;
        case S_IFCHR:
#ifdef S_IFBLK
        case S_IFBLK:
#endif
            return FileKind::Device;
#ifdef S_IFSOCK
        case S_IFSOCK:
            return FileKind::Socket;
#endif
        default:
            return FileKind::Other;
    }
}

// Closes the descriptor on every way out of readCheckedFile; a negative one, from a failed open,
// is left alone. It cannot be copied or moved, since a second owner would close the same number
// twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            closeFile(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

FileRead cannotRead(int cause, std::string& problem) {
    // For 0 strerror would describe a success, so a fixed phrase takes its place.
    problem = cause != 0 ? std::strerror(cause) : "the system gave no reason";
    return FileRead::CannotOpen;
}

}  // namespace

FileRead readCheckedFile(const std::string& path, FileProblem problemOf, std::string& bytes,
                         std::string& problem) {
    bytes.clear();
    problem.clear();
    // Cleared so that a value left by an earlier call is not reported as the cause of this open.
    errno = 0;
    const Descriptor file(openFile(path));
    if (file.get() < 0) {
        // Kept before isDirectory runs, whose own system calls may change errno.
        const int cause = errno;
        if (isDirectory(path)) {
            problem = problemOf(FileKind::Directory, 0);
            return FileRead::Refused;
        }
        return cannotRead(cause, problem);
    }
    FileStatus status{};
    if (statusOf(file.get(), status) != 0) {
        return cannotRead(errno, problem);
    }
    problem = problemOf(kindOf(static_cast<unsigned>(status.st_mode)),
                        static_cast<std::uint64_t>(status.st_size));
    char chunk[4096];
    while (problem.empty()) {
        const long got = readSome(file.get(), chunk, sizeof chunk);
        if (got == 0) {
            return FileRead::Read;
        }
        // A read interrupted by a signal (EINTR) passes both tests: nothing is appended, problem
        // is still empty and the loop reads again.
        if (got < 0 && errno != EINTR) {
            bytes.clear();
            return cannotRead(errno, problem);
        }
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
            // Asked with the running total, not the status's size. Under a cap of 1 MiB, 256 full
            // chunks of 4096 bytes pass and the next one is refused, so bytes exceed a cap by at
            // most one chunk before they are dropped.
            problem = problemOf(FileKind::Regular, bytes.size());
        }
    }
    bytes.clear();
    return FileRead::Refused;
}

}  // namespace tolvar
