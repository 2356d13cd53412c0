// src/platform/core/output_file.h - a file the user asked for (a trace, a screenshot, a report),
// written so that no failure passes unsaid.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/result.h"

namespace platform {

class OutputFile {
public:
    enum class Mode { Replace, Append };

    // Opening never blocks: a pipe that no program reads is refused, as is a directory. A write
    // beyond a file-size limit (ulimit -f) is an error like a full disk, once the process ignores
    // SIGXFSZ (main does).
    static Result<OutputFile> open(const std::filesystem::path& file, Mode mode);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();

    // Writes all of `bytes`, or returns one error line naming the file. With `whole`, a part
    // written before the failure is taken back, so a line is in the file whole or not at all; an
    // appended file that ends within a line (a run killed mid-write) gets a line break first.
    Result<void> write(std::string_view bytes, bool whole = false);
    // Closes it, with the error a close may still bring.
    Result<void> close();

private:
    OutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    Failure failure(int error) const;

    int fd_ = -1;
    std::string name_;
};

}   // namespace platform
