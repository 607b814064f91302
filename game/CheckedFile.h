#pragma once

#include <cstdint>
#include <string>

namespace tolvar {

// What an open file turns out to be, from the status of the very descriptor that is read.
enum class FileKind { Regular, Directory, Pipe, Device, Socket, Other };

// Why a file of this kind and size cannot be the file wanted, as the rest of a sentence that
// begins with its name; empty when it can. Asked again with each size reached while reading,
// so it also caps what is read.
using FileProblem = std::string (*)(FileKind kind, std::uint64_t size);

enum class FileRead { Read, CannotOpen, Refused };

// Opens path (UTF-8) once, without waiting (a named pipe would block an open for reading),
// checks that descriptor's kind and size with problemOf and reads it whole into bytes, never
// past what problemOf takes (a file the status calls empty, as under /proc, may still hold
// bytes; one may grow while read). The caller parses the very bytes that were checked, so a
// file changed or replaced after the check cannot slip past it. Read: bytes hold the file.
// CannotOpen: it cannot be opened or read, why (the system's words) in problem. Refused:
// problemOf's sentence in problem.
FileRead readCheckedFile(const std::string& path, FileProblem problemOf, std::string& bytes,
                         std::string& problem);

}  // namespace tolvar
