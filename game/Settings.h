#pragma once

#include <functional>
#include <string>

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

// Answers a key of a section ("" is the global section); null when the key is absent.
using ConfigLookup = std::function<const char*(const char* section, const char* key)>;

struct SettingsResult {
    Settings settings;
    std::string error;  // empty when the values are usable; otherwise one line naming the key
    bool ok() const { return error.empty(); }
};

// Reads and checks all eight values. fileName only labels the error message.
SettingsResult readSettings(const ConfigLookup& lookup, const char* fileName);
