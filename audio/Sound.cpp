/*
 * Loads a file whole into one library sample and plays it through the voices Audio reserved. Each
 * Sound registers with its Audio, which releases the sample when it stops, so the file must then
 * be loaded again, and clears audio_ when destroyed, so a Sound may outlive it.
 */
#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <tolvar/audio/Audio.h>
#include <tolvar/audio/Sound.h>

#include "audio/AudioSetup.h"

namespace tolvar {

Sound::Sound(Audio& audio) : audio_(&audio) { audio_->add(this); }

Sound::~Sound() {
    release();
    if (audio_) {
        audio_->remove(this);
    }
}

void Sound::release() {
    if (sample_) {
        // Stops the plays of it that still sound.
        al_destroy_sample(sample_);
        sample_ = nullptr;
    }
}

std::string Sound::load(const std::string& path) {
    // Comes before the checks, so a failed load leaves no sample, not the earlier one.
    release();
    const std::string what = "sound '" + path + "'";
    if (!audio_ || !audio_->codecs()) {
        return what + ": the audio codecs are not initialised\n";
    }
    if (!al_filename_exists(path.c_str())) {
        return what + ": no such file\n";
    }
    sample_ = al_load_sample(path.c_str());
    if (!sample_) {
        return what + ": not a WAV, Ogg Vorbis or MP3 file that decodes\n";
    }
    return "";
}

bool Sound::play(float gain, float pan, float speed) {
    if (!sample_ || !audio_ || !audio_->on()) {
        return false;
    }
    const PlayParams p = playParams(gain, pan, speed);
    return al_play_sample(sample_, p.gain, p.pan, p.speed, ALLEGRO_PLAYMODE_ONCE, nullptr);
}

}  // namespace tolvar
