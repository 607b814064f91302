#pragma once

#include <functional>
#include <string>

namespace tolvar {

// The eight start-up values of config.ini, converted and checked.
struct Settings {
    std::string title;
    int monitor = 0;
    bool fullscreen = false;
    int zoom = 1;
    int screenW = 1;
    int screenH = 1;
    std::string mainFont;
    int sizeFont = 0;
};

// The C library's atoi rules (leading white space, optional sign, digits up to
// the first other character, 0 without digits), but saturating at INT_MIN and
// INT_MAX instead of overflowing.
int parseInt(const char* text);

// The largest font size, either sign, that a screen of this logical size draws whole. A size is
// the em (positive) or the line height (negative) in pixels: a glyph larger than the screen's
// smaller side can never be shown whole. Up to kMaxFontSize the overlay's characters share one
// of the TrueType cache's largest glyph pages (8192 pixels a side); each further page costs
// seconds and a quarter gigabyte before the first frame, and a glyph past 8192 pixels is never
// cached but rendered again at every draw, which stalls the frame loop.
constexpr int kMaxFontSize = 1024;
int maxFontSize(int screenW, int screenH);

// Answers a key of a section ("" is the global section); null when the key is absent.
using ConfigLookup = std::function<const char*(const char* section, const char* key)>;

struct SettingsResult {
    Settings settings;
    std::string error;  // empty when the values are usable; otherwise one line naming the key
    bool ok() const { return error.empty(); }
};

// Reads and checks all eight values. fileName only labels the error message.
SettingsResult readSettings(const ConfigLookup& lookup, const char* fileName);

}  // namespace tolvar
