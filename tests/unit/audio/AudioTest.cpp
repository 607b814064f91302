// The audio on the library, kept off the machine's sound hardware: a device that plays into
// nothing stands for a sound card, a PulseAudio server address where none listens for a
// machine with no sound at all. (Under Wine, the Windows build's runner, neither exists.)
#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <gtest/gtest.h>
#include <tolvar/audio/Audio.h>
#include <tolvar/audio/Music.h>
#include <tolvar/audio/Sound.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
using namespace tolvar;

namespace {

namespace fs = std::filesystem;

const std::string kData = TOLVAR_AUDIO_DATA;
#ifdef TOLVAR_TEST_ALSA
const std::string kNullDriver = "alsa";
#else
const std::string kNullDriver = "openal";
#endif

// The files the shell's codecs decode: WAV and Ogg Vorbis everywhere, MP3 where the library
// was built with its decoder (the bundled one; Debian 12's 5.2.8 has none).
std::vector<std::string> decodable() {
    std::vector<std::string> files = {kData + "/tone.wav", kData + "/tone.ogg"};
#ifdef TOLVAR_TEST_MP3
    files.push_back(kData + "/tone.mp3");
#endif
    return files;
}

class AudioOn : public ::testing::Test {
  protected:
    // One folder per test: ctest runs them as processes side by side.
    fs::path dir = fs::path(::testing::TempDir()) /
                   (std::string("tolvar-audio-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    // The driver chosen as the player's allegro5.cfg would: a device that plays into
    // nothing (ALSA's "null" device where the library has ALSA, the bundled build; Debian
    // 12's 5.2.8 has none, but OpenAL Soft's null backend), or PulseAudio with no server.
    static void use(bool device) {
        ALLEGRO_CONFIG* c = al_get_system_config();
        if (!device) {
            setenv("PULSE_SERVER", "unix:/nonexistent/tolvar-test", 1);
            al_set_config_value(c, "audio", "driver", "pulseaudio");
            return;
        }
#ifdef TOLVAR_TEST_ALSA
        al_set_config_value(c, "audio", "driver", "alsa");
        al_set_config_value(c, "alsa", "device", "null");
#else
        setenv("ALSOFT_DRIVERS", "null", 1);
        al_set_config_value(c, "audio", "driver", "openal");
#endif
    }
    void SetUp() override {
        ASSERT_TRUE(al_init());
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override {
        ALLEGRO_CONFIG* c = al_get_system_config();
        al_remove_config_key(c, "audio", "driver");
        al_remove_config_key(c, "alsa", "device");
        unsetenv("PULSE_SERVER");
        unsetenv("ALSOFT_DRIVERS");
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // A file of the given name that is no sound at all.
    std::string notSound(const char* name) const {
        std::string path = (dir / name).string();
        std::ofstream(path) << "[Screen]\nscreenW = 320\n";
        return path;
    }
    // The Audio made on the device, and the lines it logged.
    static std::unique_ptr<Audio> make(bool device, int samples, std::string& logged) {
        use(device);
        ::testing::internal::CaptureStdout();
        auto audio = std::make_unique<Audio>();
        audio->start(samples);
        logged = ::testing::internal::GetCapturedStdout();
        return audio;
    }
};

TEST_F(AudioOn, ANullDeviceIsADriverAndOneLineSaysWhich) {
    std::string logged;
    const auto audio = make(true, 4, logged);
    ASSERT_TRUE(audio->on()) << logged;
    EXPECT_EQ(audio->driver(), kNullDriver);
    EXPECT_EQ(logged, "> audio: " + kNullDriver + ", 44100 Hz, 4 samples reserved\n");
    EXPECT_TRUE(al_is_audio_installed());
    EXPECT_TRUE(al_get_default_mixer() != nullptr);
}

TEST_F(AudioOn, NoDeviceRunsSilentWithOneLineAndNoWait) {
    std::string logged;
    const auto start = std::chrono::steady_clock::now();
    const auto audio = make(false, 16, logged);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(audio->on());
    EXPECT_EQ(audio->driver(), "");
    EXPECT_TRUE(audio->codecs());
    EXPECT_EQ(logged, "> no sound: pulseaudio opens no device; the game runs silent\n");
    EXPECT_LT(took, std::chrono::seconds(1));
}

// The same files load, and the same files fail with the same words, sound or none: a silent
// machine runs the same game.
TEST_F(AudioOn, SoundAndMusicLoadAndRefuseTheSameWithOrWithoutADevice) {
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "a device" : "none");
        std::string logged;
        auto audio = make(device, 4, logged);
        for (const std::string& file : decodable()) {
            SCOPED_TRACE(file);
            Sound sound(*audio);
            EXPECT_EQ(sound.load(file), "");
            EXPECT_TRUE(sound.loaded());
            EXPECT_EQ(sound.play(), audio->on());
            for (const Music::Feed feed : {Music::Feed::platform, Music::Feed::pass}) {
                Music music(*audio, feed);
                EXPECT_EQ(music.load(file, true), "");
                EXPECT_TRUE(music.loaded());
                EXPECT_FALSE(music.playing());
                music.play();
                EXPECT_EQ(music.playing(), audio->on());
                audio->pass();
                music.stop();
                EXPECT_FALSE(music.playing());
            }
        }
        const std::string missing = (dir / "gone.ogg").string();
        const std::string text = notSound("config.wav");
        const std::string folder = dir.string();
        struct Case {
            std::string path;
            std::string problem;
        };
        const std::vector<Case> cases = {
            {missing, "no such file"},
            {text, "not a WAV, Ogg Vorbis or MP3 file that decodes"},
            {folder, "not a WAV, Ogg Vorbis or MP3 file that decodes"},
            {kData + "/tone.txt", "no such file"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            Sound sound(*audio);
            EXPECT_EQ(sound.load(c.path), "sound '" + c.path + "': " + c.problem + "\n");
            EXPECT_FALSE(sound.loaded());
            EXPECT_FALSE(sound.play());
            for (const Music::Feed feed : {Music::Feed::platform, Music::Feed::pass}) {
                Music music(*audio, feed);
                EXPECT_EQ(music.load(c.path, false), "music '" + c.path + "': " + c.problem + "\n");
                EXPECT_FALSE(music.loaded());
                music.play();
                EXPECT_FALSE(music.playing());
            }
        }
    }
}

// A piece played once waits for play, plays to its end, stops by itself there, and played
// again starts over: each round lasts about the tone's 0.2 s, in either way of feeding it.
TEST_F(AudioOn, MusicPlayedOnceEndsAndPlaysAgainFromTheStart) {
    std::string logged;
    auto audio = make(true, 4, logged);
    ASSERT_TRUE(audio->on()) << logged;
    for (const Music::Feed feed : {Music::Feed::platform, Music::Feed::pass}) {
        SCOPED_TRACE(feed == Music::Feed::pass ? "pass" : "platform");
        Music music(*audio, feed);
        ASSERT_EQ(music.load(kData + "/tone.wav", false), "");
        // Longer than the tone: a stream that played at load would be over by now.
        for (int i = 0; i < 40; ++i) {
            audio->pass();
            al_rest(0.01);
        }
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const auto start = std::chrono::steady_clock::now();
            music.play();
            ASSERT_TRUE(music.playing());
            const auto until = start + std::chrono::seconds(5);
            while (music.playing() && std::chrono::steady_clock::now() < until) {
                audio->pass();
                al_rest(0.005);
            }
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_FALSE(music.playing());
#ifndef TOLVAR_TEST_ALSA
            // OpenAL Soft's null backend keeps time; ALSA's null device takes every frame at
            // once, so there a round ends as soon as it is fed.
            EXPECT_GT(took, std::chrono::milliseconds(120));
#endif
            EXPECT_LT(took, std::chrono::milliseconds(2000));
        }
    }
}

// The ownership rule's safety net: an Audio that goes first takes its handles from the
// Sound and Music still alive, and they play nothing afterwards instead of freeing what the
// library already freed.
TEST_F(AudioOn, AnAudioGoneFirstLeavesItsSoundsAndMusicEmpty) {
    std::string logged;
    auto audio = make(true, 4, logged);
    ASSERT_TRUE(audio->on()) << logged;
    Sound sound(*audio);
    Music music(*audio);
    Music fed(*audio, Music::Feed::pass);
    ASSERT_EQ(sound.load(kData + "/tone.wav"), "");
    ASSERT_EQ(music.load(kData + "/tone.ogg", true), "");
    ASSERT_EQ(fed.load(kData + "/tone.ogg", true), "");
    music.play();
    fed.play();
    audio.reset();
    EXPECT_FALSE(al_is_audio_installed());
    EXPECT_FALSE(sound.loaded());
    EXPECT_FALSE(music.loaded());
    EXPECT_FALSE(fed.loaded());
    EXPECT_FALSE(sound.play());
    music.play();
    EXPECT_FALSE(music.playing());
    EXPECT_EQ(sound.load(kData + "/tone.wav"), "sound '" + kData +
                                                   "/tone.wav': the audio codecs are not "
                                                   "initialised\n");
}

}  // namespace
#endif
