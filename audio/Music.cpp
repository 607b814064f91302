#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <tolvar/audio/Audio.h>
#include <tolvar/audio/Music.h>

#include <cstring>

#include "audio/Fragment.h"

namespace tolvar {

namespace {
// The desktop's file stream: the library's feeder thread keeps these filled.
constexpr std::size_t kFileFragments = 4;
constexpr unsigned kFileFragmentFrames = 2048;
// The pass-fed stream: 8 x 512 frames, about 93 ms at 44100 Hz, so a pass that comes a few
// frames late still finds sound queued, and a stop is heard within that time.
constexpr std::size_t kPassFragments = 8;
constexpr unsigned kPassFragmentFrames = 512;

Music::Feed resolved(Music::Feed feed) {
#ifdef __EMSCRIPTEN__
    // Allegro's feeder thread would wait forever for an SDL thread that never starts (SDL is
    // built without threads there).
    static_cast<void>(feed);
    return Music::Feed::pass;
#else
    return feed;
#endif
}
}  // namespace

Music::Music(Audio& audio, Feed feed) : audio_(&audio), feed_(resolved(feed)) { audio_->add(this); }

Music::~Music() {
    release();
    if (audio_) {
        audio_->remove(this);
    }
}

void Music::release() {
    // The stream first: in the pass-fed way it plays from the piece.
    if (stream_) {
        al_destroy_audio_stream(stream_);
        stream_ = nullptr;
    }
    if (whole_) {
        al_destroy_sample(whole_);
        whole_ = nullptr;
    }
    playing_ = false;
    position_ = 0;
}

std::string Music::load(const std::string& path, bool loop) {
    release();
    const std::string what = "music '" + path + "'";
    if (!audio_ || !audio_->codecs()) {
        return what + ": the audio codecs are not initialised\n";
    }
    if (!al_filename_exists(path.c_str())) {
        return what + ": no such file\n";
    }
    std::string undecodable = what + ": not a WAV, Ogg Vorbis or MP3 file that decodes\n";
    loop_ = loop;
    if (feed_ == Feed::pass) {
        whole_ = al_load_sample(path.c_str());
        if (!whole_) {
            return undecodable;
        }
        stream_ = al_create_audio_stream(
            kPassFragments, kPassFragmentFrames, al_get_sample_frequency(whole_),
            al_get_sample_depth(whole_), al_get_sample_channels(whole_));
        if (!stream_) {
            release();
            return what + ": the library could not make a stream for it\n";
        }
    } else {
        stream_ = al_load_audio_stream(path.c_str(), kFileFragments, kFileFragmentFrames);
        if (!stream_) {
            return undecodable;
        }
        al_set_audio_stream_playmode(stream_, loop ? ALLEGRO_PLAYMODE_LOOP : ALLEGRO_PLAYMODE_ONCE);
        // A loaded stream plays at once; the game says when.
        al_set_audio_stream_playing(stream_, false);
    }
    if (audio_->on() && !al_attach_audio_stream_to_mixer(stream_, al_get_default_mixer())) {
        release();
        return what + ": the mixer refused its stream\n";
    }
    return "";
}

void Music::play() {
    if (!stream_ || !audio_ || !audio_->on()) {
        return;
    }
    if (feed_ == Feed::platform) {
        // Played once to its end, the library has stopped it there: from the start again.
        if (playing_ && !al_get_audio_stream_playing(stream_)) {
            al_rewind_audio_stream(stream_);
        }
        al_set_audio_stream_playing(stream_, true);
    }
    playing_ = true;
}

void Music::stop() {
    if (!stream_) {
        return;
    }
    if (feed_ == Feed::platform) {
        al_set_audio_stream_playing(stream_, false);
        al_rewind_audio_stream(stream_);
    }
    playing_ = false;
    position_ = 0;
}

bool Music::playing() const {
    if (!stream_ || !playing_) {
        return false;
    }
    return feed_ == Feed::pass || al_get_audio_stream_playing(stream_);
}

void Music::setGain(float gain) {
    if (stream_) {
        al_set_audio_stream_gain(stream_, gain < 0.0f ? 0.0f : gain);
    }
}

void Music::feedFragments() {
    if (feed_ != Feed::pass || !stream_ || !audio_ || !audio_->on()) {
        return;
    }
    const ALLEGRO_CHANNEL_CONF channels = al_get_sample_channels(whole_);
    const ALLEGRO_AUDIO_DEPTH depth = al_get_sample_depth(whole_);
    const std::size_t frameBytes = al_get_channel_count(channels) * al_get_audio_depth_size(depth);
    const auto* piece = static_cast<const unsigned char*>(al_get_sample_data(whole_));
    const std::size_t total = al_get_sample_length(whole_);
    // The stream plays all along; stopped, it plays silence.
    while (void* fragment = al_get_audio_stream_fragment(stream_)) {
        auto* out = static_cast<unsigned char*>(fragment);
        if (!playing_) {
            al_fill_silence(out, kPassFragmentFrames, depth, channels);
        } else {
            const FragmentPlan plan = planFragment(total, position_, kPassFragmentFrames, loop_);
            for (const FrameSpan& span : plan.copies) {
                std::memcpy(out, piece + span.from * frameBytes, span.count * frameBytes);
                out += span.count * frameBytes;
            }
            if (plan.silence > 0) {
                al_fill_silence(out, static_cast<unsigned>(plan.silence), depth, channels);
            }
            position_ = plan.next;
            if (plan.ended) {
                playing_ = false;
                position_ = 0;
            }
        }
        al_set_audio_stream_fragment(stream_, fragment);
    }
}

}  // namespace tolvar
