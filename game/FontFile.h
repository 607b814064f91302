#pragma once

#include <string>

namespace tolvar {

// Why path cannot be a font file (missing, unreadable, a directory, a device or pipe, empty), as
// the rest of a sentence that begins with the path; empty when it is a regular file with bytes
// that opens for reading. Checked before loading: the library reads a directory or an empty
// file as a font that draws nothing, and opening a named pipe would block until someone writes.
std::string fontFileProblem(const std::string& path);

// The same for any file the game reads, kind naming what it should be ("font file").
std::string fileProblem(const std::string& path, const std::string& kind);

}  // namespace tolvar
