#pragma once

#include <allegro5/allegro.h>

#include <cstddef>
#include <string>
#include <string_view>

// Offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), or npos when the whole text is well formed.
std::size_t invalidUtf8At(std::string_view text);

// Loads an INI file with the library's reader, after checking that it is UTF-8 text: the
// reader never returns on some malformed sequences. On failure returns null and sets error
// to one line naming the file.
ALLEGRO_CONFIG* loadConfigFile(const char* path, std::string& error);
