/*
 * Turns the text values of a configuration into a checked Settings, or into one error message.
 * readSettings pulls the values through a Reader, then runs the range checks on what was read. The
 * Reader's error string is the shared state: the first failure fills it, and from then on its
 * reads return fallbacks and its checks do nothing, so the first problem found is the one
 * reported. The parsers build no messages themselves.
 */
#include "game/Settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace tolvar {

int parseInt(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate towards the sign's own limit so INT_MIN is reachable and nothing overflows.
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        // Clamping after each digit keeps the next step below about 21.5 billion, which fits long
        // long. For "99999999999" the value sticks at 2147483647 while the remaining digits are
        // still consumed.
        if (value > limit) {
            value = limit;
        }
        ++p;
    }
    return static_cast<int>(negative ? -value : value);
}

// rate is written only on success, so frameRate keeps its preset default after a failure.
bool parseFrameRate(const char* text, int& rate) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    int value = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        // Checked at each digit, so value is at most 1000 before the next multiplication and int
        // cannot overflow, however long the text.
        if (value > kMaxFrameRate) {
            return false;
        }
        ++digits;
        ++p;
    }
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    // "60 fps" stops at the 'f' and is refused; "-5" starts with no digit, so digits stays 0.
    if (digits == 0 || *p != '\0') {
        return false;
    }
    rate = value;
    return true;
}

// A 320 x 240 screen gives 240; 1920 x 1080 gives 1024, the cap.
int maxFontSize(int screenW, int screenH) { return std::min({screenW, screenH, kMaxFontSize}); }

namespace {

std::string keyName(const char* section, const char* key) {
    if (*section == '\0') {
        return std::string("key '") + key + "' of the global section (before any [section])";
    }
    return std::string("key '") + key + "' of section [" + section + "]";
}

// Keeps a reference to the lookup, which must therefore outlive the Reader; the file name is
// copied.
class Reader {
  public:
    Reader(const ConfigLookup& lookup, const char* fileName) : lookup_(lookup), file_(fileName) {}

    const std::string& error() const { return error_; }

    std::string text(const char* section, const char* key) {
        const char* value = find(section, key);
        return value ? std::string(value) : std::string();
    }

    // A present value without digits becomes 0 with no error here; for screenW, screenH and zoom
    // the later minimum check refuses it.
    int integer(const char* section, const char* key) {
        const char* value = find(section, key);
        return value ? parseInt(value) : 0;
    }

    void requireAtLeast(const char* section, const char* key, int value, int minimum) {
        if (error_.empty() && value < minimum) {
            error_ = file_ + ": " + keyName(section, key) + " must be at least " +
                     std::to_string(minimum) + ", got " + std::to_string(value) + "\n";
        }
    }

    // The display is zoom times the logical size; that product must be an int.
    void requireDisplaySize(const char* key, int logical, int zoom) {
        if (!error_.empty() || logical < 1 || zoom < 1) {
            return;
        }
        // Widened before multiplying, since the int product itself could overflow: 50000 x 50000
        // is 2500000000, above 2147483647.
        if (static_cast<long long>(logical) * zoom > INT_MAX) {
            error_ = file_ + ": " + keyName("Screen", key) +
                     " times key 'zoom' of section [Screen] (" + std::to_string(logical) + " x " +
                     std::to_string(zoom) + ") is too large for a display size\n";
        }
    }

    // Needs a usable screen size, so it comes after the screen's own checks.
    void requireFontSize(int size, int screenW, int screenH) {
        if (!error_.empty()) {
            return;
        }
        const int limit = maxFontSize(screenW, screenH);
        // Compares against both signs of limit rather than negating size: parseInt can return
        // INT_MIN, which has no positive int counterpart.
        if (size >= -limit && size <= limit) {
            return;
        }
        const std::string why = limit == kMaxFontSize
                                    ? "the largest font size drawn"
                                    : "the smaller side of the " + std::to_string(screenW) + " x " +
                                          std::to_string(screenH) + " screen";
        error_ = file_ + ": " + keyName("Style", "sizeFont") + " must lie between -" +
                 std::to_string(limit) + " and " + std::to_string(limit) + " (" + why + "), got " +
                 std::to_string(size) + "\n";
    }

    // An optional key: absent keeps the monitor's rate.
    int frameRate() {
        if (!error_.empty()) {
            return kMonitorFrameRate;
        }
        const char* value = lookup_("Screen", "frameRate");
        int rate = kMonitorFrameRate;
        // An absent key skips the parser, so only text that is present can fail.
        if (value && !parseFrameRate(value, rate)) {
            error_ = file_ + ": " + keyName("Screen", "frameRate") +
                     " must be a whole number from 0 (unpaced) to " +
                     std::to_string(kMaxFrameRate) + ", or absent for the monitor's rate, got '" +
                     value + "'\n";
        }
        return rate;
    }

    // An optional key: absent keeps tolvar's own icon; present, it names a file.
    std::string icon() {
        if (!error_.empty()) {
            return {};
        }
        const char* value = lookup_("Style", "icon");
        const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        // all_of is true for an empty range, so a key present with an empty value is refused like
        // one holding only blanks.
        if (value && std::all_of(value, value + std::strlen(value), blank)) {
            error_ = file_ + ": " + keyName("Style", "icon") +
                     " must name a PNG file, or be absent for tolvar's own icon\n";
        }
        return value ? std::string(value) : std::string();
    }

  private:
    const char* find(const char* section, const char* key) {
        // After an error nothing more is looked up; the null makes text return an empty string and
        // integer 0, and no later message replaces the first.
        if (!error_.empty()) {
            return nullptr;
        }
        const char* value = lookup_(section, key);
        if (!value) {
            error_ = file_ + ": missing " + keyName(section, key) + "\n";
        }
        return value;
    }

    const ConfigLookup& lookup_;
    std::string file_;
    std::string error_;
};

}  // namespace

SettingsResult readSettings(const ConfigLookup& lookup, const char* fileName, bool fontRequired) {
    Reader in(lookup, fileName);
    Settings s;
    s.title = in.text("", "title");
    s.monitor = in.integer("Screen", "monitor");
    s.fullscreen = in.integer("Screen", "fullscreen") != 0;
    s.zoom = in.integer("Screen", "zoom");
    s.screenW = in.integer("Screen", "screenW");
    s.screenH = in.integer("Screen", "screenH");
    // Asks the lookup directly, because going through the Reader would record an absent optional
    // font as an error.
    const bool font = fontRequired || lookup("Style", "mainFont") != nullptr;
    if (font) {
        s.mainFont = in.text("Style", "mainFont");
        s.sizeFont = in.integer("Style", "sizeFont");
    }
    s.frameRate = in.frameRate();
    s.icon = in.icon();

    // The order matters: the minimums come first, so the size products and the font limit work on
    // values of at least 1, or are skipped because an error is already set.
    in.requireAtLeast("Screen", "screenW", s.screenW, 1);
    in.requireAtLeast("Screen", "screenH", s.screenH, 1);
    in.requireAtLeast("Screen", "zoom", s.zoom, 1);
    in.requireDisplaySize("screenW", s.screenW, s.zoom);
    in.requireDisplaySize("screenH", s.screenH, s.zoom);
    if (font) {
        in.requireFontSize(s.sizeFont, s.screenW, s.screenH);
    }
    // The settings are returned even on failure, when they may hold fallback values, so callers
    // must test ok() first.
    return {s, in.error()};
}

}  // namespace tolvar
