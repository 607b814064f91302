/*
 * Checks how a configuration file is vetted and loaded, from its raw bytes to an Allegro config or
 * an exact error text. The first tests call the helpers for UTF-8, the byte order mark and the
 * file's kind and size on plain values. The LoadConfigFile tests put real files, folders, pipes
 * and links on disk and load them by path. A successful load hands the test a config to destroy; a
 * refused one gives null and fills the error string.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "game/ConfigFile.h"

using namespace tolvar;

namespace {

// No offset into a text equals npos, so 0 stays free to mean that the very first byte is
// malformed.
constexpr std::size_t kValid = std::string_view::npos;

TEST(InvalidUtf8At, FindsTheFirstMalformedByte) {
    using namespace std::string_view_literals;
    // The sv suffix keeps a literal's full length, so a NUL does not cut the text short. The
    // offset is that of the malformed sequence's first byte: in x E2 82 it is 1, where the
    // unfinished character starts, not 3, where the text ends.
    const std::pair<std::string_view, std::size_t> cases[] = {
        {""sv, kValid},
        {"title = tolvar\n"sv, kValid},
        {"a\0b"sv, kValid},              // NUL is a character like any other
        {"caf\xC3\xA9"sv, kValid},       // U+00E9
        {"\xE2\x82\xAC"sv, kValid},      // U+20AC
        {"\xF0\x9F\x8E\xAE"sv, kValid},  // U+1F3AE
        {"\xF4\x8F\xBF\xBF"sv, kValid},  // U+10FFFF, the last code point
        {"ab\x80"sv, 2},                 // a lone continuation byte
        {"\xC3"sv, 0},                   // cut short at the end
        {"x\xE2\x82"sv, 1},
        {"\xC3(x"sv, 0},                // a lead byte without its continuation
        {"\xC0\xAF"sv, 0},              // overlong '/'
        {"\xE0\x80\xAF"sv, 0},          // overlong, three bytes
        {"\xF0\x80\x80\xAF"sv, 0},      // overlong, four bytes
        {"\xED\xA0\x80"sv, 0},          // a surrogate
        {"[9\xF4\xA4\xAC\x8By]"sv, 2},  // past U+10FFFF: the reader loops on it
        {"\xF5\x80\x80\x80"sv, 0},
        {"\xFF"sv, 0},
        {"ok \xC3\xA9 then \xFE"sv, 11},
    };
    // The message gives the size, not the text, which may hold bytes that are not printable.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(invalidUtf8At(text), expected) << "text of " << text.size() << " bytes";
    }
}

TEST(WithoutByteOrderMark, DropsOneMarkAtTheStartOnly) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {""sv, ""sv},
        {"\xEF\xBB\xBF"sv, ""sv},
        {"\xEF\xBB\xBFtitle = t\r\n"sv, "title = t\r\n"sv},
        {"title = t\n"sv, "title = t\n"sv},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx"sv, "\xEF\xBB\xBFx"sv},  // a second mark is text
        {"x\xEF\xBB\xBF"sv, "x\xEF\xBB\xBF"sv},              // not at the start
        {"\xEF\xBB"sv, "\xEF\xBB"sv},                        // cut short
        {"\xEF\xBB\xBE"sv, "\xEF\xBB\xBE"sv},                // another character
        {"\xFF\xFEt\0"sv, "\xFF\xFEt\0"sv},                  // UTF-16's mark
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(withoutByteOrderMark(text), expected) << "text of " << text.size() << " bytes";
    }
}

// Gives each test a path of its own in the temporary folder and removes what is there afterwards.
// Nothing is created up front, so a test that never calls write sees a missing file.
class LoadConfigFile : public ::testing::Test {
  protected:
    // One file per test: ctest runs them as processes side by side.
    std::string path = ::testing::TempDir() + "tolvar-config-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";

    // Binary mode keeps Windows from turning each \n into \r\n, which would shift the offsets the
    // tests expect. Opening truncates, so a later write replaces the earlier text.
    void write(std::string_view bytes) {
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The result is ignored, as a test may have left no file to remove.
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(LoadConfigFile, LoadsWellFormedText) {
    write("title = t\xC3\xA9st\n[Screen]\nzoom = 2\n");
    std::string error;
    ALLEGRO_CONFIG* config = loadConfigFile(path.c_str(), error);
    ASSERT_NE(config, nullptr) << error;
    EXPECT_STREQ(al_get_config_value(config, "", "title"), "t\xC3\xA9st");
    EXPECT_STREQ(al_get_config_value(config, "Screen", "zoom"), "2");
    // The loaded config belongs to the caller, here as in the tests below.
    al_destroy_config(config);
}

TEST_F(LoadConfigFile, ReadsALeadingByteOrderMarkAsAbsent) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        const char* title;  // null: no title key
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFtitle = t\n[Screen]\nzoom = 2\n"sv, "t"},
        {"\xEF\xBB\xBFtitle = T\xC3\xB6lv\xC3\xA4r\r\n[Screen]\r\nzoom = 2\r\n"sv,
         "T\xC3\xB6lv\xC3\xA4r"},
        {"\xEF\xBB\xBF# saved by an editor\ntitle = t\n[Screen]\nzoom = 2\n"sv, "t"},
        {"\xEF\xBB\xBF"sv, nullptr},
        // Only one mark is dropped: a second one is a character of the key's name.
        {"\xEF\xBB\xBF\xEF\xBB\xBFtitle = t\n[Screen]\nzoom = 2\n"sv, nullptr},
    };
    for (const Case& c : cases) {
        write(c.text);
        std::string error;
        ALLEGRO_CONFIG* config = loadConfigFile(path.c_str(), error);
        ASSERT_NE(config, nullptr) << error;
        const char* title = al_get_config_value(config, "", "title");
        if (c.title) {
            EXPECT_STREQ(title, c.title) << "text of " << c.text.size() << " bytes";
            EXPECT_STREQ(al_get_config_value(config, "Screen", "zoom"), "2");
        } else {
            EXPECT_EQ(title, nullptr) << "text of " << c.text.size() << " bytes";
        }
        al_destroy_config(config);
    }
}

TEST_F(LoadConfigFile, CountsAMalformedByteFromTheFileStartBehindAMark) {
    // The mark's 3 bytes and the 8 of "title = " come before the bad byte, hence offset 11.
    // Counted behind the mark it would be 8, which would not match the file as an editor or a hex
    // dump shows it.
    write("\xEF\xBB\xBFtitle = \xFF\n");
    std::string error;
    EXPECT_EQ(loadConfigFile(path.c_str(), error), nullptr);
    EXPECT_EQ(error, path + ": not UTF-8 text (malformed byte at offset 11)\n");
}

TEST_F(LoadConfigFile, RefusesMalformedTextTheReaderWouldNeverFinish) {
    // The first line takes 10 bytes with its newline and "[9" two more, so the malformed sequence
    // starts at 12.
    write("title = t\n[9\xF4\xA4\xAC\x8By]\nk =\nj = 1\n");
    std::string error;
    EXPECT_EQ(loadConfigFile(path.c_str(), error), nullptr);
    EXPECT_EQ(error, path + ": not UTF-8 text (malformed byte at offset 12)\n");
}

TEST_F(LoadConfigFile, NamesAMissingFile) {
    std::string error;
    EXPECT_EQ(loadConfigFile(path.c_str(), error), nullptr);
    EXPECT_EQ(error, "cannot read " + path + " in the working directory (missing or unreadable)\n");
}

TEST(ConfigFileProblem, RefusesWhatIsNoFileAndWhatIsPastTheCap) {
    // Kind and size are passed as plain values, so sizes up to UINT64_MAX can be tried without
    // such a file. The cap itself is still allowed; one byte more is refused.
    const std::tuple<FileKind, std::uint64_t, std::string> cases[] = {
        {FileKind::Regular, 0, ""},  // read as a file without keys
        {FileKind::Regular, 300, ""},
        {FileKind::Regular, kConfigFileCap, ""},
        {FileKind::Regular, kConfigFileCap + 1,
         "is larger than 1 MiB, the most a configuration file may hold"},
        {FileKind::Regular, UINT64_MAX,
         "is larger than 1 MiB, the most a configuration file may hold"},
        {FileKind::Directory, 4096, "is a directory, not a file"},
        {FileKind::Pipe, 0, "is a named pipe, not a file"},
        {FileKind::Device, 0, "is a device, not a file"},
        {FileKind::Socket, 0, "is a socket, not a file"},
        {FileKind::Other, 0, "is not a regular file"},
    };
    for (const auto& [kind, size, expected] : cases) {
        EXPECT_EQ(configFileProblem(kind, size), expected)
            << "kind " << static_cast<int>(kind) << ", " << size << " bytes";
    }
}

// A file of exactly size bytes that reads as title = t.
std::string configOfSize(std::size_t size) {
    std::string text = "title = t\n#";
    // Pads the comment line and leaves one byte for the newline. For a size of 20, the 11 bytes
    // grow to 19 with eight x, and the newline makes 20.
    text.resize(size - 1, 'x');
    return text + "\n";
}

TEST_F(LoadConfigFile, RefusesAnythingButARegularFileWithinTheCap) {
    namespace fs = std::filesystem;
    const std::string unreadable =
        "cannot read " + path + " in the working directory (missing or unreadable)\n";
    struct Case {
        const char* label;
        // Creates what the case needs at the given path. Null: the case uses something that exists
        // already, and its path is the first word of error.
        std::function<void(const std::string&)> make;
        std::string error;  // empty: loads, with title = t
    };
    // Returns a maker for a file of these bytes and hides the fixture's write inside this test.
    // The bytes are captured by copy because the makers run later, when the strings passed in here
    // are gone.
    const auto write = [](const std::string& bytes) {
        return [bytes](const std::string& at) {
            std::ofstream(at, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
    };
    const std::vector<Case> cases = {
        {"a normal file", write("title = t\n[Screen]\nzoom = 2\n"), ""},
        {"missing", [](const std::string&) {}, unreadable},
        {"a file of the cap exactly", write(configOfSize(kConfigFileCap)), ""},
        {"a file past the cap", write(configOfSize(kConfigFileCap + 1)),
         path + " is larger than 1 MiB, the most a configuration file may hold\n"},
        // Windows opens no directory as a file; it is still named as one.
        {"a directory", [](const std::string& at) { fs::create_directory(at); },
         path + " is a directory, not a file\n"},
#ifndef _WIN32
        // Opening it for reading used to wait for a writer for good.
        {"a named pipe", [](const std::string& at) { mkfifo(at.c_str(), 0600); },
         path + " is a named pipe, not a file\n"},
        // Read until memory ran out, then std::bad_alloc.
        {"a link to /dev/zero", [](const std::string& at) { fs::create_symlink("/dev/zero", at); },
         path + " is a device, not a file\n"},
        {"/dev/null", nullptr, "/dev/null is a device, not a file\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // For /dev/null the text up to the first space of the expected error is the path itself.
        const std::string at = c.make ? path : c.error.substr(0, c.error.find(' '));
        if (c.make) {
            c.make(at);
        }
        // Declared before the future, so it outlives the task that writes to it by reference.
        std::string error;
        // Loading on another thread turns a load that blocks into a failed check instead of a hung
        // test. The launch policy matters: a deferred task would not start until get, and wait_for
        // would never report it ready.
        auto load =
            std::async(std::launch::async, [&] { return loadConfigFile(at.c_str(), error); });
        const bool inTime = load.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
#ifndef _WIN32
        if (!inTime) {
            // A reader stuck opening a pipe: a writer that comes and goes lets it go on.
            const int writer = open(at.c_str(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK, opening a pipe that nobody is reading fails at once instead of
            // waiting, so there may be no descriptor to close.
            if (writer >= 0) {
                close(writer);
            }
        }
#endif
        EXPECT_TRUE(inTime) << "still loading after 5 s";
        // Waits for the task to end, so config and error are read only once the other thread is
        // done with them.
        ALLEGRO_CONFIG* config = load.get();
        if (c.error.empty()) {
            ASSERT_NE(config, nullptr) << error;
            EXPECT_STREQ(al_get_config_value(config, "", "title"), "t");
        } else {
            EXPECT_EQ(config, nullptr);
            EXPECT_EQ(error, c.error);
        }
        // Also covers a config that loaded although the case expected an error.
        if (config) {
            al_destroy_config(config);
        }
        // Only what the case made is removed, never /dev/null. The path must be free again for the
        // next case, since mkfifo and create_symlink fail on a name in use. Removing a link leaves
        // its target alone.
        if (c.make) {
            std::error_code ignored;
            fs::remove(at, ignored);
        }
    }
}

}  // namespace
