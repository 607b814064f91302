/*
 * Checks the decisions around audio start-up that need no sound device: which drivers to try for a
 * platform and a configured name, the wording of the log lines, and the range that play parameters
 * are brought into. Plain values go in and come out, so the tests need no order or set-up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/AudioSetup.h"

using namespace tolvar;

namespace {

using Names = std::vector<std::string>;

TEST(AudioDriversToTry, ThePlatformsListOrThePlayersKnownChoice) {
    struct Case {
        AudioPlatform platform;
        const char* configured;
        Names drivers;
    };
    // A configured name replaces the whole list only if that platform knows it, whatever its case,
    // and comes back in lower case. So "sdl" counts for nothing on windows, while "dsound" stays
    // as spelled and does not turn into "directsound".
    const std::vector<Case> cases = {
        {AudioPlatform::posix, nullptr, {"pulseaudio", "alsa"}},
        {AudioPlatform::windows, nullptr, {"directsound"}},
        {AudioPlatform::web, nullptr, {"sdl"}},
        {AudioPlatform::posix, "alsa", {"alsa"}},
        {AudioPlatform::posix, "ALSA", {"alsa"}},
        {AudioPlatform::posix, "OpenAL", {"openal"}},
        {AudioPlatform::windows, "dsound", {"dsound"}},
        // Names the library does not know would make it autodetect: the platform's list.
        {AudioPlatform::posix, "jack", {"pulseaudio", "alsa"}},
        {AudioPlatform::posix, "", {"pulseaudio", "alsa"}},
        {AudioPlatform::windows, "sdl", {"directsound"}},
        // The browser has SDL alone.
        {AudioPlatform::web, "alsa", {"sdl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured ? c.configured : "(none)");
        EXPECT_EQ(audioDriversToTry(c.platform, c.configured), c.drivers);
    }
}

TEST(AudioLines, SayWhichDriverOrWhyNone) {
    EXPECT_EQ(audioOnLine("pulseaudio", 44100, 16),
              "audio: pulseaudio, 44100 Hz, 16 samples reserved\n");
    // The cause is a bare clause and noSoundLine adds the opening, the ending and the newline.
    // With three names, commas part all but the last, which follows "nor".
    EXPECT_EQ(noSoundLine(noDriverCause({"pulseaudio", "alsa"})),
              "no sound: neither pulseaudio nor alsa opens a device; the game runs silent\n");
    EXPECT_EQ(noDriverCause({"directsound"}), "directsound opens no device");
    EXPECT_EQ(noDriverCause({"a", "b", "c"}), "neither a, b nor c opens a device");
}

TEST(PlayParams, KeepsWhatTheLibraryAcceptsAndBringsTheRestInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float gain, pan, speed;
        PlayParams out;
    };
    // Gain is only raised to 0 and 3 passes unchanged; pan is held to -1 to 1 and speed to 0.01 to
    // 100, infinities included. NaN has no nearest bound, so it becomes the neutral 1, 0, 1.
    const std::vector<Case> cases = {
        {1.0f, 0.0f, 1.0f, {1.0f, 0.0f, 1.0f}},   {0.5f, -0.25f, 2.0f, {0.5f, -0.25f, 2.0f}},
        {3.0f, 1.0f, 0.5f, {3.0f, 1.0f, 0.5f}},   {-1.0f, -5.0f, 0.0f, {0.0f, -1.0f, 0.01f}},
        {0.0f, 5.0f, -2.0f, {0.0f, 1.0f, 0.01f}}, {1.0f, 0.0f, 1000.0f, {1.0f, 0.0f, 100.0f}},
        {1.0f, -inf, inf, {1.0f, -1.0f, 100.0f}}, {nan, nan, nan, {1.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gain << " " << c.pan << " " << c.speed);
        const PlayParams p = playParams(c.gain, c.pan, c.speed);
        // Exact comparison works because each result is an input, a bound or a default, never a
        // computed value. A NaN let through would fail here, since it equals nothing.
        EXPECT_EQ(p.gain, c.out.gain);
        EXPECT_EQ(p.pan, c.out.pan);
        EXPECT_EQ(p.speed, c.out.speed);
    }
}

}  // namespace
