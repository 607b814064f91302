// Arbitrary bytes as config.ini, taken through exactly what start-up does with the file:
// the UTF-8 check and the library's reader (before al_init, as the game does), then readSettings
// over al_get_config_value. Every input must end in usable values or one clear message; a crash,
// hang, leak or sanitizer report is a finding.
#include <allegro5/allegro.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "game/ConfigFile.h"
#include "game/Settings.h"

using namespace tolvar;

namespace {

const char* const kFileName = "config.ini";
std::string tempDir;
std::string configPath;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "config fuzzer: %s\n", what.c_str());
    std::abort();
}

void removeTempDir() {
    std::remove(configPath.c_str());
    rmdir(tempDir.c_str());
}

void writeConfig(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(configPath.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        fail("cannot write " + configPath);
    }
}

// An independent reading of the integer rule: strtoll follows atoi's grammar and
// saturates on overflow; clamping to int gives the saturating conversion wanted.
int referenceInt(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// An independent reading of the frame rate rule: absent is the monitor's rate; present, only
// digits between blanks, their value (leading zeros aside) at most kMaxFrameRate. False when
// the text breaks the rule.
bool referenceFrameRate(const char* text, int& rate) {
    if (text == nullptr) {
        rate = kMonitorFrameRate;
        return true;
    }
    // The blanks of the C locale's isspace.
    const char* const blanks = " \t\n\v\f\r";
    std::string t(text);
    const std::size_t first = t.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return false;
    }
    t = t.substr(first, t.find_last_not_of(blanks) + 1 - first);
    if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    t.erase(0, std::min(t.find_first_not_of('0'), t.size() - 1));
    if (t.size() > 4 || std::stoi(t) > kMaxFrameRate) {
        return false;
    }
    rate = std::stoi(t);
    return true;
}

struct Raw {
    const char* section;
    const char* key;
    const char* value;
};

void checkResult(const ALLEGRO_CONFIG* config, const SettingsResult& read) {
    Raw raw[] = {{"", "title", nullptr},
                 {"Screen", "monitor", nullptr},
                 {"Screen", "fullscreen", nullptr},
                 {"Screen", "zoom", nullptr},
                 {"Screen", "screenW", nullptr},
                 {"Screen", "screenH", nullptr},
                 {"Style", "mainFont", nullptr},
                 {"Style", "sizeFont", nullptr}};
    bool allPresent = true;
    for (Raw& r : raw) {
        r.value = al_get_config_value(config, r.section, r.key);
        allPresent = allPresent && r.value != nullptr;
    }

    if (!allPresent) {
        if (read.ok()) {
            fail("a key is absent but the values were accepted");
        }
    } else {
        const int zoom = referenceInt(raw[3].value);
        const int w = referenceInt(raw[4].value);
        const int h = referenceInt(raw[5].value);
        const int size = referenceInt(raw[7].value);
        const int sizeLimit = std::min({w, h, kMaxFontSize});
        // The optional icon key, present, names something: not blank.
        const char* icon = al_get_config_value(config, "Style", "icon");
        const bool iconUsable =
            icon == nullptr || std::any_of(icon, icon + std::strlen(icon), [](char c) {
                return std::isspace(static_cast<unsigned char>(c)) == 0;
            });
        int frameRate = 0;
        const bool frameRateUsable =
            referenceFrameRate(al_get_config_value(config, "Screen", "frameRate"), frameRate);
        const bool usable = frameRateUsable && w >= 1 && h >= 1 && zoom >= 1 &&
                            static_cast<long long>(w) * zoom <= INT_MAX &&
                            static_cast<long long>(h) * zoom <= INT_MAX && size >= -sizeLimit &&
                            size <= sizeLimit && iconUsable;
        if (read.ok() != usable) {
            fail(std::string(usable ? "usable values rejected: " : "unusable values accepted: ") +
                 read.error);
        }
        const Settings& s = read.settings;
        if (read.ok() && !(s.title == raw[0].value && s.monitor == referenceInt(raw[1].value) &&
                           s.fullscreen == (referenceInt(raw[2].value) != 0) && s.zoom == zoom &&
                           s.screenW == w && s.screenH == h && s.mainFont == raw[6].value &&
                           s.sizeFont == referenceInt(raw[7].value) && s.frameRate == frameRate)) {
            fail("a value differs from the file's text converted by its rule");
        }
    }
    if (!read.ok()) {
        // One line naming the file, which the log prints as it is.
        const std::string& e = read.error;
        const std::string prefix = std::string(kFileName) + ": ";
        if (e.compare(0, prefix.size(), prefix) != 0 || e.back() != '\n' ||
            e.find('\n') != e.size() - 1) {
            fail("the error is not one line naming the file: " + e);
        }
    }
}

bool startsWithMark(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
}

// A leading byte order mark must read exactly as the same file without it. Only one mark is
// dropped, so a second one would be dropped from the bare file too: such files compare
// nothing.
void checkByteOrderMark(const std::uint8_t* data, std::size_t size, const ALLEGRO_CONFIG* config) {
    const std::size_t mark = 3;
    if (!startsWithMark(data, size) || startsWithMark(data + mark, size - mark)) {
        return;
    }
    writeConfig(data + mark, size - mark);
    std::string error;
    ALLEGRO_CONFIG* bare = loadConfigFile(configPath.c_str(), error);
    if (!bare) {
        fail("the text behind a byte order mark was refused on its own: " + error);
    }
    const std::pair<const char*, const char*> keys[] = {
        {"", "title"},         {"Screen", "monitor"}, {"Screen", "fullscreen"},
        {"Screen", "zoom"},    {"Screen", "screenW"}, {"Screen", "screenH"},
        {"Style", "mainFont"}, {"Style", "sizeFont"}, {"Screen", "frameRate"}};
    for (const auto& [section, key] : keys) {
        const char* with = al_get_config_value(config, section, key);
        const char* without = al_get_config_value(bare, section, key);
        if ((with == nullptr) != (without == nullptr) || (with && std::string(with) != without)) {
            fail(std::string("key '") + key + "' reads differently behind a byte order mark");
        }
    }
    al_destroy_config(bare);
}

}  // namespace

// A private directory per process, so parallel fuzzing jobs never share the file.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* tmp = std::getenv("TMPDIR");
    tempDir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvar-fuzz-XXXXXX";
    if (!mkdtemp(tempDir.data())) {
        fail("cannot create a temporary directory like " + tempDir);
    }
    configPath = tempDir + "/" + kFileName;
    std::atexit(removeTempDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeConfig(data, size);
    std::string error;
    ALLEGRO_CONFIG* config = loadConfigFile(configPath.c_str(), error);
    if (!config) {
        // Only malformed text may be refused, with one line naming the file.
        const std::string expected = configPath + ": not UTF-8 text";
        if (error.compare(0, expected.size(), expected) != 0 || error.back() != '\n' ||
            error.find('\n') != error.size() - 1) {
            fail("the file was refused with an unexpected message: " + error);
        }
        // Plain ASCII is always well-formed UTF-8.
        if (std::all_of(data, data + size, [](std::uint8_t b) { return b < 0x80; })) {
            fail("ASCII text was refused as malformed");
        }
        return 0;
    }
    const SettingsResult read = readSettings(
        [config](const char* section, const char* key) {
            return al_get_config_value(config, section, key);
        },
        kFileName);
    checkResult(config, read);
    checkByteOrderMark(data, size, config);
    al_destroy_config(config);
    return 0;
}
