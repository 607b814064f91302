#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <tolvar/app/Log.h>
#include <tolvar/audio/Audio.h>
#include <tolvar/audio/Music.h>
#include <tolvar/audio/Sound.h>

#include <algorithm>

#include "audio/AudioSetup.h"

namespace tolvar {

namespace {
const char* const kSection = "audio";
const char* const kKey = "driver";
}  // namespace

void Audio::start(int samples) {
    stop();
    if (!al_is_system_installed()) {
        log(noSoundLine("the library is not initialised"));
        return;
    }
    ALLEGRO_CONFIG* system = al_get_system_config();
    const char* configured = al_get_config_value(system, kSection, kKey);
    const std::vector<std::string> drivers =
        audioDriversToTry(thisAudioPlatform(), configured && *configured ? configured : nullptr);
    // Each driver's open returns at once where it has no device: PulseAudio connects without
    // starting a server and fails when none answers, ALSA opens its device without blocking.
    quietAudioLibraryErrors();
    for (const std::string& name : drivers) {
        al_set_config_value(system, kSection, kKey, name.c_str());
        if (al_install_audio()) {
            driver_ = name;
            break;
        }
    }
    // Even where no driver opened, the library has set itself up for samples and streams
    // (al_install_audio does that first), so loading works on a silent machine too.
    installed_ = true;
    codecs_ = al_is_acodec_addon_initialized() || al_init_acodec_addon();
    if (!codecs_) {
        log("audio: the codecs failed to initialise; no sound can load\n");
    }
    if (driver_.empty()) {
        log(noSoundLine(noDriverCause(drivers)));
        return;
    }
    const int reserve = std::max(samples, 0);
    // The default mixer and its voice: where the driver opened but its device refuses the
    // voice, the game runs silent all the same.
    if (!al_reserve_samples(reserve) || !al_get_default_mixer()) {
        log(noSoundLine(driver_ + " opened, but its voice did not start"));
        al_uninstall_audio();
        driver_.clear();
        return;
    }
    on_ = true;
    log(audioOnLine(driver_, al_get_mixer_frequency(al_get_default_mixer()), reserve));
}

Audio::~Audio() {
    stop();
    // Any still made with it play through nothing now.
    for (Music* m : music_) {
        m->audio_ = nullptr;
    }
    for (Sound* s : sounds_) {
        s->audio_ = nullptr;
    }
}

void Audio::stop() {
    // Streams first, then samples, then the library's audio: uninstalling destroys whatever
    // is still registered with it, and the owners would destroy those again.
    for (Music* m : music_) {
        m->release();
    }
    for (Sound* s : sounds_) {
        s->release();
    }
    if (installed_) {
        al_uninstall_audio();
    }
    installed_ = false;
    on_ = false;
    codecs_ = false;
    driver_.clear();
}

void Audio::pass() {
    for (Music* m : music_) {
        m->feedFragments();
    }
}

void Audio::add(Music* m) { music_.push_back(m); }

void Audio::remove(Music* m) {
    music_.erase(std::remove(music_.begin(), music_.end(), m), music_.end());
}

void Audio::add(Sound* s) { sounds_.push_back(s); }

void Audio::remove(Sound* s) {
    sounds_.erase(std::remove(sounds_.begin(), sounds_.end(), s), sounds_.end());
}

}  // namespace tolvar
