#include "game/FontFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tolvar {

std::string fontFileProblem(const std::string& path) { return fileProblem(path, "font file"); }

std::string fileProblem(const std::string& path, const std::string& kind) {
    namespace fs = std::filesystem;
    // The setting is UTF-8, as the library reads it. A path made from UTF-8 opens through the
    // wide calls on Windows; the narrow C calls there would read it in the ANSI code page and
    // miss any name beyond ASCII.
    const fs::path file = fs::u8path(path);
    std::error_code error;
    // The file's kind, not an open, decides first: opening a pipe blocks.
    const fs::file_status status = fs::status(file, error);
    if (error) {
        return "cannot be read: " + error.message();
    }
    if (fs::is_directory(status)) {
        return "is a directory, not a " + kind;
    }
    if (!fs::is_regular_file(status)) {
        return "is not a regular file";
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        return "cannot be read: " + error.message();
    }
    if (size == 0) {
        return "is empty";  // the bitmap-font reader would take it for a font without glyphs
    }
    errno = 0;
    const std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int cause = errno;
        return std::string("cannot be read") +
               (cause != 0 ? ": " + std::string(std::strerror(cause)) : "");
    }
    return {};
}

}  // namespace tolvar
