// src/platform/core/output_file.cpp
#include "platform/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

Result<OutputFile> OutputFile::open(const std::filesystem::path& file, Mode mode) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == ENXIO) return fail(file.string() + ": cannot be written (a pipe that no program reads)");
        return fail(file.string() + ": cannot be written (" + std::strerror(error) + ")");
    }
    // Only the opening must not wait; writes to a pipe wait for its reader as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return OutputFile(fd, file.string());
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_), name_(std::move(other.name_)) { other.fd_ = -1; }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        name_ = std::move(other.name_);
        other.fd_ = -1;
    }
    return *this;
}

OutputFile::~OutputFile() { close(); }

Failure OutputFile::failure(int error) const {
    return fail(name_ + ": cannot be written (" + std::strerror(error) + ")");
}

Result<void> OutputFile::write(std::string_view bytes, bool whole) {
    if (fd_ < 0) return fail(name_ + ": cannot be written (closed)");
    struct stat status {};
    const bool regular = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    off_t start = -1;
    bool breakFirst = false;
    if (whole && regular) {
        start = ::lseek(fd_, 0, SEEK_END);
        // The file is open for writing only (read and write would let a pipe open with no
        // reader): its last byte is read through a reader of its own.
        char last = '\n';
        if (start > 0)
            if (const int reader = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); reader >= 0) {
                breakFirst = ::pread(reader, &last, 1, start - 1) == 1 && last != '\n';
                ::close(reader);
            }
    }
    // One write for the line and the break before it, so a reader never sees half of it.
    std::vector<char> text(bytes.size() + (breakFirst ? 1 : 0));
    if (breakFirst) text[0] = '\n';
    std::copy(bytes.begin(), bytes.end(), text.begin() + (breakFirst ? 1 : 0));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : ENOSPC;
            if (start >= 0 && done > 0 && ::ftruncate(fd_, start) != 0) {
                // the part stays; nothing more can be done about it here
            }
            return failure(error);
        }
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

Result<void> OutputFile::close() {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return failure(errno);
    return {};
}

}   // namespace platform
