#pragma once

#include <functional>
#include <string>

namespace tolvar {

// What [Screen] frameRate holds when the key is absent: the refresh rate of the monitor the
// window stands on. 0 is unpaced; 1 to kMaxFrameRate frames a second at most.
constexpr int kMonitorFrameRate = -1;
constexpr int kMaxFrameRate = 1000;

// The start-up values of config.ini, converted and checked: six required, frameRate and icon
// optional, and the font's two keys required or optional as the caller asks.
struct Settings {
    std::string title;
    int monitor = 0;
    bool fullscreen = false;
    int zoom = 1;
    int screenW = 1;
    int screenH = 1;
    std::string mainFont;  // empty when the font is optional and [Style] mainFont absent
    int sizeFont = 0;
    int frameRate = kMonitorFrameRate;
    std::string icon;  // the window's icon, a PNG file; empty when absent: tolvar's own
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

// A frameRate value: a whole number from 0 to kMaxFrameRate, blanks around it allowed; nothing
// else (no sign, no trailing text: unlike the other integers, a typo here would silently
// change how the game runs). False when it is not one.
bool parseFrameRate(const char* text, int& rate);

// Reads and checks all the values. fileName only labels the error message. With fontRequired
// false, mainFont may be absent (no font: sizeFont is then not read); present, sizeFont is
// required with it.
SettingsResult readSettings(const ConfigLookup& lookup, const char* fileName,
                            bool fontRequired = true);

}  // namespace tolvar
