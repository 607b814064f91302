#pragma once

#include <string>
#include <vector>

namespace tolvar {

// The decisions of the audio start-up, apart from the library calls that carry them out.

enum class AudioPlatform { posix, windows, web };

AudioPlatform thisAudioPlatform();

// The drivers to try, in order, by the names the library's [audio] driver key takes. A
// driver the player's own allegro5.cfg names is tried alone, when the library knows that
// name; otherwise the platform's list: PulseAudio then ALSA, DirectSound, SDL (the browser,
// where the library's autodetection starts with SDL: "sdl" is no name of that key).
std::vector<std::string> audioDriversToTry(AudioPlatform platform, const char* configured);

// Keeps the platform's sound libraries from writing to standard error themselves: the one
// line the start-up logs says what came of it. Where there is nothing to quiet, nothing.
void quietAudioLibraryErrors();

// The one line the start-up logs.
std::string audioOnLine(const std::string& driver, unsigned frequency, int samples);
std::string noSoundLine(const std::string& cause);
std::string noDriverCause(const std::vector<std::string>& tried);

// What the library's al_play_sample is given: gain 0 or more, pan from -1 (left) to 1
// (right), speed from 1/100 to 100 (it refuses 0 and less); a value that is not a number
// counts as the default.
struct PlayParams {
    float gain = 1.0f;
    float pan = 0.0f;
    float speed = 1.0f;
};
PlayParams playParams(float gain, float pan, float speed);

}  // namespace tolvar
