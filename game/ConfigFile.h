#pragma once

#include <allegro5/allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/CheckedFile.h"

namespace tolvar {

// Offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), or npos when the whole text is well formed.
std::size_t invalidUtf8At(std::string_view text);

// The text after a leading UTF-8 byte order mark (EF BB BF), or all of it when there is none.
// Editors write the mark at the start of UTF-8 files; the library's reader would take it as
// part of the first key's name.
std::string_view withoutByteOrderMark(std::string_view text);

// The most a configuration file may hold: it is text of a few hundred bytes, and a file past this
// (or a device that never ends) is not one.
constexpr std::uint64_t kConfigFileCap = std::uint64_t{1024} * 1024;

// Why a file of this kind and size cannot be a configuration file, as the rest of a sentence
// that begins with its name; empty when it can. An empty file can: it is read as one without
// keys.
std::string configFileProblem(FileKind kind, std::uint64_t size);

// Loads an INI file with the library's reader, after checking that it is UTF-8 text: the
// reader never returns on some malformed sequences. A leading byte order mark is read as if
// absent. The file is opened once, without waiting (a named pipe would block an open for
// reading), its kind and size checked on that descriptor and its bytes read into memory; the
// reader parses the very bytes that were checked, so a file that changes or is replaced in
// between cannot slip past the check. On failure returns null and sets error to one line
// naming the file.
ALLEGRO_CONFIG* loadConfigFile(const char* path, std::string& error);

}  // namespace tolvar
