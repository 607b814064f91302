#include "game/ConfigFile.h"

#include <fstream>
#include <iterator>

std::size_t invalidUtf8At(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned char low = 0x80;  // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // overlong
            high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;   // overlong
            high = lead == 0xF4 ? 0x8F : 0xBF;  // past U+10FFFF
        } else {
            return i;
        }
        if (i + length > text.size()) {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = byte(i + k);
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (c < min || c > max) {
                return i;
            }
        }
        i += length;
    }
    return std::string_view::npos;
}

ALLEGRO_CONFIG* loadConfigFile(const char* path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        error = std::string("cannot read ") + path +
                " in the working directory (missing or unreadable)\n";
        return nullptr;
    }
    const std::size_t bad = invalidUtf8At(text);
    if (bad != std::string_view::npos) {
        error = std::string(path) + ": not UTF-8 text (malformed byte at offset " +
                std::to_string(bad) + ")\n";
        return nullptr;
    }
    ALLEGRO_CONFIG* config = al_load_config_file(path);
    if (!config) {
        error = std::string("cannot read ") + path +
                " in the working directory (missing or unreadable)\n";
    }
    return config;
}
