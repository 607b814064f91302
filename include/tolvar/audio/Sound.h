#pragma once

#include <string>

struct ALLEGRO_SAMPLE;

namespace tolvar {

class Audio;

// A sound effect, decoded whole into memory (WAV, Ogg Vorbis, MP3), played any number of
// times at once up to the samples the Audio reserved. It loads and checks its file whether
// or not there is a device, so a silent machine runs the same game. The Audio must outlive
// it (see Audio.h).
//
//   tolvar::Sound jump(audio);
//   const std::string error = jump.load("assets/jump.wav");
//   if (!error.empty()) { tolvar::log(error); return 1; }
//   jump.play();                 // or play(gain, pan, speed)
class Sound {
  public:
    explicit Sound(Audio& audio);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    Sound(Sound&&) = delete;
    Sound& operator=(Sound&&) = delete;

    // Empty on success, else one line naming the path and what is wrong with it. A second
    // load replaces the first sound.
    std::string load(const std::string& path);
    bool loaded() const { return sample_ != nullptr; }

    // Starts one play: gain 0 or more (1 as recorded), pan -1 (left) to 1 (right), speed
    // (1 as recorded, 2 an octave up). False and nothing heard when the audio is off, nothing
    // is loaded, or every reserved sample is busy.
    bool play(float gain = 1.0f, float pan = 0.0f, float speed = 1.0f);

    // The library's sample, for its own calls; null when nothing is loaded.
    ALLEGRO_SAMPLE* sample() const { return sample_; }

  private:
    friend class Audio;
    void release();

    Audio* audio_;
    ALLEGRO_SAMPLE* sample_ = nullptr;
};

}  // namespace tolvar
