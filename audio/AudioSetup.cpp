/*
 * Makes the start-up's choices and words its log lines as plain values, with no call into the
 * audio library. The driver list depends on the platform compiled for and the configured name, and
 * the same list, once tried in vain, is worded as the cause of the silence. Separately, a play's
 * numbers are brought into range before they reach the library.
 */
#include "audio/AudioSetup.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tolvar {

namespace {
std::string lower(const char* s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// NaN is tested first because std::clamp would return it unchanged: both of its comparisons are
// false.
float clampOr(float v, float lo, float hi, float fallback) {
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}
}  // namespace

AudioPlatform thisAudioPlatform() {
#if defined(__EMSCRIPTEN__)
    return AudioPlatform::web;
#elif defined(_WIN32)
    return AudioPlatform::windows;
#else
    return AudioPlatform::posix;
#endif
}

#if defined(__EMSCRIPTEN__) || defined(_WIN32)
void quietAudioLibraryErrors() {}
#endif

std::vector<std::string> audioDriversToTry(AudioPlatform platform, const char* configured) {
    // The names the library's own lookup of the key knows (addons/audio/audio.c); any other
    // value makes it autodetect, and the log would name a driver it may not have used.
    static const char* const known[] = {"alsa",       "openal", "opensl",     "oss",
                                        "pulseaudio", "dsound", "directsound"};
    if (configured && platform != AudioPlatform::web) {
        const std::string name = lower(configured);
        // Matched without regard to case and returned in lower case: "DSound" gives the single
        // entry "dsound".
        if (std::any_of(std::begin(known), std::end(known),
                        [&name](const char* k) { return name == k; })) {
            return {name};
        }
    }
    switch (platform) {
        case AudioPlatform::windows:
            return {"directsound"};
        case AudioPlatform::web:
            return {"sdl"};
        case AudioPlatform::posix:
            break;
    }
    return {"pulseaudio", "alsa"};
}

std::string audioOnLine(const std::string& driver, unsigned frequency, int samples) {
    return "audio: " + driver + ", " + std::to_string(frequency) + " Hz, " +
           std::to_string(samples) + " samples reserved\n";
}

std::string noSoundLine(const std::string& cause) {
    return "no sound: " + cause + "; the game runs silent\n";
}

std::string noDriverCause(const std::vector<std::string>& tried) {
    if (tried.size() == 1) {
        return tried[0] + " opens no device";
    }
    std::string names;
    for (std::size_t i = 0; i < tried.size(); ++i) {
        // The separator goes before each name but the first, and " nor " before the last: a, b, c
        // become "a, b nor c".
        names += (i == 0 ? "" : i + 1 == tried.size() ? " nor " : ", ") + tried[i];
    }
    return "neither " + names + " opens a device";
}

PlayParams playParams(float gain, float pan, float speed) {
    PlayParams p;
    // No upper limit on gain. std::max alone would let NaN through, as it returns its first
    // argument when the comparison is false.
    p.gain = std::isnan(gain) ? 1.0f : std::max(gain, 0.0f);
    p.pan = clampOr(pan, -1.0f, 1.0f, 0.0f);
    p.speed = clampOr(speed, 0.01f, 100.0f, 1.0f);
    return p;
}

}  // namespace tolvar
