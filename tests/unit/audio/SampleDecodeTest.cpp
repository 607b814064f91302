// The bundled Allegro's acodec add-on decodes each format a game may ship, and its audio
// add-on plays a sample through the platform's driver. The fixtures (fixtures/README.md) are
// one tenth of a second of a 440 Hz sine at half the full scale, mono at 22050 Hz.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = TOLVAR_AUDIO_FIXTURES;

// What a decoded tone looks like: its loudest sample and how often it swings from one side
// to the other, both in units of the full scale.
struct ToneShape {
    double peak = 0.0;
    int crossings = 0;
};

// Swings count only past a threshold either side, so the codecs' low noise around zero
// (their padding, their rounding) adds none.
ToneShape measureTone(const std::vector<double>& samples, double threshold) {
    ToneShape shape;
    int side = 0;
    for (double s : samples) {
        shape.peak = std::fmax(shape.peak, std::fabs(s));
        const int now = s > threshold ? 1 : (s < -threshold ? -1 : 0);
        if (now != 0 && side != 0 && now != side) {
            ++shape.crossings;
        }
        if (now != 0) {
            side = now;
        }
    }
    return shape;
}

TEST(ToneShape, CountsSwingsPastTheThresholdOnly) {
    struct Case {
        std::vector<double> samples;
        double peak;
        int crossings;
    };
    const std::vector<Case> cases = {
        {{}, 0.0, 0},
        {{0.5, -0.5, 0.5, -0.5}, 0.5, 3},
        {{0.05, -0.05, 0.05, -0.05}, 0.05, 0},  // noise under the threshold
        {{0.5, 0.0, 0.05, -0.5}, 0.5, 1},       // a swing through the quiet middle
        {{-0.7, -0.2, -0.3}, 0.7, 0},
    };
    for (const Case& c : cases) {
        const ToneShape shape = measureTone(c.samples, 0.1);
        EXPECT_DOUBLE_EQ(shape.peak, c.peak);
        EXPECT_EQ(shape.crossings, c.crossings);
    }
}

struct SampleDeleter {
    void operator()(ALLEGRO_SAMPLE* s) const { al_destroy_sample(s); }
};
using SamplePtr = std::unique_ptr<ALLEGRO_SAMPLE, SampleDeleter>;
struct InstanceDeleter {
    void operator()(ALLEGRO_SAMPLE_INSTANCE* i) const { al_destroy_sample_instance(i); }
};
using InstancePtr = std::unique_ptr<ALLEGRO_SAMPLE_INSTANCE, InstanceDeleter>;

// The sample's frames as fractions of the full scale; empty for a depth the fixtures do not
// decode to.
std::vector<double> framesOf(ALLEGRO_SAMPLE* sample) {
    const auto length = static_cast<std::size_t>(al_get_sample_length(sample));
    std::vector<double> out;
    if (al_get_sample_depth(sample) == ALLEGRO_AUDIO_DEPTH_INT16) {
        const auto* data = static_cast<const std::int16_t*>(al_get_sample_data(sample));
        for (std::size_t i = 0; i < length; ++i) {
            out.push_back(data[i] / 32768.0);
        }
    } else if (al_get_sample_depth(sample) == ALLEGRO_AUDIO_DEPTH_FLOAT32) {
        const auto* data = static_cast<const float*>(al_get_sample_data(sample));
        out.assign(data, data + length);
    }
    return out;
}

// Samples are the audio add-on's objects, which exist only while it is installed: loading
// one before crashes inside the library. Installing it works without a sound card, its
// driver then missing (al_install_audio false), which decoding does not need. On Linux the
// driver is ALSA on its null device, which every ALSA installation has and which takes the
// frames as a sound card would, so a sample plays with no sound card or sound server.
class SampleDecode : public ::testing::Test {
  protected:
    bool driver = false;

    void SetUp() override {
        ASSERT_TRUE(al_init());
#ifndef _WIN32
        ALLEGRO_CONFIG* config = al_get_system_config();
        al_set_config_value(config, "audio", "driver", "alsa");
        al_set_config_value(config, "alsa", "device", "null");
#endif
        driver = al_install_audio();
        ASSERT_TRUE(al_init_acodec_addon());
    }
    void TearDown() override { al_uninstall_audio(); }
};

TEST_F(SampleDecode, EachFormatGivesTheTone) {
    struct Case {
        const char* file;
        unsigned minFrames;
        unsigned maxFrames;
    };
    // 2205 frames; Vorbis and WAV give them exactly, MP3 the six whole frames of 576 samples
    // that the encoder wrote, its delay and padding included (minimp3 reads no gapless info).
    const std::vector<Case> cases = {
        {"tone.wav", 2205, 2205},
        {"tone.ogg", 2205, 2205},
        {"tone.mp3", 6 * 576, 6 * 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SamplePtr sample(al_load_sample((kFixtures + "/" + c.file).c_str()));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(al_get_sample_frequency(sample.get()), 22050u);
        EXPECT_EQ(al_get_sample_channels(sample.get()), ALLEGRO_CHANNEL_CONF_1);
        const unsigned frames = al_get_sample_length(sample.get());
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        const std::vector<double> samples = framesOf(sample.get());
        ASSERT_EQ(samples.size(), frames) << "depth " << al_get_sample_depth(sample.get());
        // 44 periods in the tenth of a second, two swings each; lossy codecs round the edges.
        const ToneShape shape = measureTone(samples, 0.1);
        EXPECT_NEAR(shape.peak, 0.5, 0.03);
        EXPECT_NEAR(shape.crossings, 87, 3);
    }
}

#ifndef _WIN32
// The mixer's thread takes the sample's frames for the driver, so its position moves on.
TEST_F(SampleDecode, APlayedSampleMovesOnThroughTheDriver) {
    ASSERT_TRUE(driver);
    ASSERT_TRUE(al_reserve_samples(0));  // the default mixer and its voice
    SamplePtr sample(al_load_sample((kFixtures + "/tone.ogg").c_str()));
    ASSERT_NE(sample, nullptr);
    InstancePtr instance(al_create_sample_instance(sample.get()));
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(al_set_sample_instance_playmode(instance.get(), ALLEGRO_PLAYMODE_LOOP));
    ASSERT_TRUE(al_attach_sample_instance_to_mixer(instance.get(), al_get_default_mixer()));
    ASSERT_TRUE(al_play_sample_instance(instance.get()));
    unsigned position = 0;
    for (int i = 0; i < 200 && position == 0; ++i) {
        al_rest(0.005);
        position = al_get_sample_instance_position(instance.get());
    }
    EXPECT_GT(position, 0u);
}
#endif

}  // namespace
