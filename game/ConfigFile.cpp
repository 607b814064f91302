/*
 * Turns a path into a parsed Allegro configuration, or into null and a one-line error. The bytes
 * are read under the limits of configFileProblem, checked as UTF-8 from end to end, freed of a
 * leading mark and only then given to the parser through a memory file; the check has to stay
 * ahead of the parser. It walks the text one sequence at a time, leadOf judging the first byte and
 * sequenceAt the ones after it.
 */
#include "game/ConfigFile.h"

#include <allegro5/allegro_memfile.h>

#include <cstdint>

namespace tolvar {

namespace {

// A lead byte's sequence length (0: not a lead byte) and the range its second byte must fall
// in, which rules out overlong forms, surrogates and code points past U+10FFFF.
struct Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

// C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so they get length
// 0, as do the continuation bytes 80 to BF. After E0 the second byte starts at A0, since E0 80 80
// would be an overlong U+0000; after ED it ends at 9F, since ED A0 80 would be the surrogate
// U+D800.
Lead leadOf(unsigned char b) {
    if (b < 0x80) {
        return {1, 0, 0};
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (b >= 0xE0 && b <= 0xEF) {
        return {3, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    }
    if (b >= 0xF0 && b <= 0xF4) {
        return {4, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    }
    return {0, 0, 0};
}

bool sequenceAt(std::string_view text, std::size_t i, const Lead& lead) {
    // Tested before any byte is indexed: a text that ends in E2 82 has two of its three bytes and
    // counts as malformed.
    if (lead.length == 0 || i + lead.length > text.size()) {
        return false;
    }
    for (std::size_t k = 1; k < lead.length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        // Only the second byte has a range that depends on the lead; later ones take any
        // continuation byte.
        const unsigned char min = k == 1 ? lead.low : 0x80;
        const unsigned char max = k == 1 ? lead.high : 0xBF;
        if (c < min || c > max) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t invalidUtf8At(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const Lead lead = leadOf(static_cast<unsigned char>(text[i]));
        if (!sequenceAt(text, i, lead)) {
            // The offset is that of the sequence's lead, not of the byte that broke it: 61 E2 28
            // A1 gives 1, not 2.
            return i;
        }
        i += lead.length;
    }
    return std::string_view::npos;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // substr stops at the end of a shorter text, so one of fewer than three bytes just compares
    // unequal.
    if (text.substr(0, kMark.size()) == kMark) {
        text.remove_prefix(kMark.size());
    }
    return text;
}

std::string configFileProblem(FileKind kind, std::uint64_t size) {
    switch (kind) {
        case FileKind::Regular:
            return size > kConfigFileCap
                       ? "is larger than 1 MiB, the most a configuration file may hold"
                       : std::string();
        case FileKind::Directory:
            return "is a directory, not a file";
        case FileKind::Pipe:
            return "is a named pipe, not a file";
        case FileKind::Device:
            return "is a device, not a file";
        case FileKind::Socket:
            return "is a socket, not a file";
        case FileKind::Other:
            break;
    }
    return "is not a regular file";
}

ALLEGRO_CONFIG* loadConfigFile(const char* path, std::string& error) {
    const std::string unreadable =
        std::string("cannot read ") + path + " in the working directory (missing or unreadable)\n";
    std::string text;
    std::string problem;
    switch (readCheckedFile(path, configFileProblem, text, problem)) {
        case FileRead::Read:
            break;
        case FileRead::CannotOpen:
            error = unreadable;
            return nullptr;
        case FileRead::Refused:
            error = std::string(path) + " " + problem + "\n";
            return nullptr;
    }
    // Checked with the mark still in place, so the reported offset counts from the start of the
    // file.
    const std::size_t bad = invalidUtf8At(text);
    if (bad != std::string_view::npos) {
        error = std::string(path) + ": not UTF-8 text (malformed byte at offset " +
                std::to_string(bad) + ")\n";
        return nullptr;
    }
    const std::string_view body = withoutByteOrderMark(text);
    if (body.empty()) {
        return al_create_config();  // what the reader makes of an empty file
    }
    // The memory file only reads, whatever its pointer's type says.
    ALLEGRO_FILE* file = al_open_memfile(text.data() + (text.size() - body.size()),
                                         static_cast<std::int64_t>(body.size()), "r");
    ALLEGRO_CONFIG* config = file ? al_load_config_file_f(file) : nullptr;
    // The parser leaves the file open, so it is closed here, while text, whose bytes it reads,
    // still exists.
    if (file) {
        al_fclose(file);
    }
    if (!config) {
        error = unreadable;
    }
    return config;
}

}  // namespace tolvar
