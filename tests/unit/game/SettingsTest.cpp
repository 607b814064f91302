/*
 * Tests for turning the text values of a config file into settings: the integer rules, the font
 * size limit that follows from the screen, and readSettings with its error messages. The fixture
 * stands in for the file with a map of valid values and passes readSettings a lookup into it. A
 * test changes or removes some entries, reads again and checks either the settings or the error
 * text. The messages are compared closely, so the wording is part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <utility>

#include "game/Settings.h"

using namespace tolvar;

namespace {

struct IntCase {
    const char* text;
    int expected;
};

// Leading white space is skipped, one sign is taken, and digits are read up to the first other
// character; without a digit the result is 0. So "+-5" gives 0 and "0x10" stops at the x. Values
// out of range stop at INT_MAX or INT_MIN, where atoi promises nothing. The last row has more
// digits than an int can need, but its leading zeros must not count as overflow.
TEST(ParseInt, FollowsAtoiRulesAndSaturatesInsteadOfOverflowing) {
    const IntCase cases[] = {
        {"", 0},
        {"42", 42},
        {"   42", 42},
        {"\t\n\v\f\r 7", 7},
        {"+7", 7},
        {"-3", -3},
        {"1x", 1},
        {"3 apples", 3},
        {"-0012abc", -12},
        {"yes", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"0x10", 0},
        {"1.9", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
        {"000000000000000000000000012", 12},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(parseInt(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

// The result is the least of width, height and 1024: 1025 x 1100 gives 1024 and 32767 x 3 gives 3.
// The order of the two sides makes no difference.
TEST(MaxFontSize, IsTheScreensSmallerSideUpTo1024) {
    struct Case {
        int screenW;
        int screenH;
        int expected;
    };
    const Case cases[] = {
        {320, 240, 240}, {240, 320, 240},          {200, 600, 200},    {1, 1, 1},
        {1, 5000, 1},    {1024, 1024, 1024},       {1025, 1100, 1024}, {1920, 1080, 1024},
        {32767, 3, 3},   {INT_MAX, INT_MAX, 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maxFontSize(c.screenW, c.screenH), c.expected) << c.screenW << " x " << c.screenH;
    }
}

// A config file as the lookup sees it: (section, key) -> value.
class ReadSettings : public ::testing::Test {
  protected:
    // A complete, valid set to start from. googletest builds a new fixture for each test, so
    // changes to the map do not reach the next one. The empty section name stands for the keys
    // above the first section.
    std::map<std::pair<std::string, std::string>, std::string> values{
        {{"", "title"}, "tolvar"},           {{"Screen", "monitor"}, "0"},
        {{"Screen", "fullscreen"}, "0"},     {{"Screen", "zoom"}, "2"},
        {{"Screen", "screenW"}, "320"},      {{"Screen", "screenH"}, "240"},
        {{"Style", "mainFont"}, "font.ttf"}, {{"Style", "sizeFont"}, "9"},
    };

    SettingsResult read(bool fontRequired = true) {
        // The pointers handed out belong to strings in the map and hold only while the entry is
        // unchanged, which is so during this call. "config.ini" is the name that the messages
        // begin with.
        return readSettings(
            [this](const char* section, const char* key) -> const char* {
                // find and not [], which would insert an empty value for an absent key. Null means
                // absent, while an empty string is a value that is present.
                auto it = values.find({section, key});
                return it == values.end() ? nullptr : it->second.c_str();
            },
            "config.ini", fontRequired);
    }
};

TEST_F(ReadSettings, ReadsAllEightValues) {
    const SettingsResult r = read();
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.settings.title, "tolvar");
    EXPECT_EQ(r.settings.monitor, 0);
    EXPECT_FALSE(r.settings.fullscreen);
    EXPECT_EQ(r.settings.zoom, 2);
    EXPECT_EQ(r.settings.screenW, 320);
    EXPECT_EQ(r.settings.screenH, 240);
    EXPECT_EQ(r.settings.mainFont, "font.ttf");
    EXPECT_EQ(r.settings.sizeFont, 9);
}

// These keys follow the parseInt rules, so text after the number is dropped. The negative font
// size is accepted too: its limit here is 240 in either direction.
TEST_F(ReadSettings, ConvertsIntegersWithTrailingText) {
    values[{"Screen", "monitor"}] = "1x";
    values[{"Screen", "zoom"}] = " 3 times";
    values[{"Style", "sizeFont"}] = "-12px";
    const SettingsResult r = read();
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.settings.monitor, 1);
    EXPECT_EQ(r.settings.zoom, 3);
    EXPECT_EQ(r.settings.sizeFont, -12);
}

// The text goes through the integer rules, so words do not switch it on: "yes" has no digits,
// counts as 0 and means false.
TEST_F(ReadSettings, FullscreenIsTrueForAnyNonZeroInteger) {
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"yes", false}, {"", false},
                                                  {"1", true},  {"-3", true},   {"2 please", true}};
    for (const auto& [text, expected] : cases) {
        values[{"Screen", "fullscreen"}] = text;
        const SettingsResult r = read();
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.settings.fullscreen, expected) << "fullscreen = " << text;
    }
}

TEST_F(ReadSettings, KeepsTitlesAndPathsWhole) {
    // Far longer than a usual line, to show that the title is not cut to some fixed length.
    const std::string longTitle(5000, 't');
    values[{"", "title"}] = longTitle;
    values[{"Style", "mainFont"}] = "fonts/My Font.ttf";
    const SettingsResult r = read();
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.settings.title, longTitle);
    EXPECT_EQ(r.settings.mainFont, "fonts/My Font.ttf");
}

TEST_F(ReadSettings, AnEmptyValueIsPresentNotMissing) {
    values[{"", "title"}] = "";
    const SettingsResult r = read();
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.settings.title, "");
}

TEST_F(ReadSettings, EachMissingKeyIsNamedWithItsSection) {
    const std::pair<std::pair<std::string, std::string>, const char*> cases[] = {
        {{"", "title"}, "config.ini: missing key 'title' of the global section"},
        {{"Screen", "monitor"}, "config.ini: missing key 'monitor' of section [Screen]"},
        {{"Screen", "fullscreen"}, "config.ini: missing key 'fullscreen' of section [Screen]"},
        {{"Screen", "zoom"}, "config.ini: missing key 'zoom' of section [Screen]"},
        {{"Screen", "screenW"}, "config.ini: missing key 'screenW' of section [Screen]"},
        {{"Screen", "screenH"}, "config.ini: missing key 'screenH' of section [Screen]"},
        {{"Style", "mainFont"}, "config.ini: missing key 'mainFont' of section [Style]"},
        {{"Style", "sizeFont"}, "config.ini: missing key 'sizeFont' of section [Style]"},
    };
    for (const auto& [key, message] : cases) {
        // The value is copied before the entry goes and put back at the end of the round, so
        // exactly one key is missing at a time and the message can only be about that one.
        const std::string removed = values[key];
        values.erase(key);
        const SettingsResult r = read();
        EXPECT_FALSE(r.ok());
        // rfind with position 0 finds the text only at the very start, so this is a "starts with"
        // test that gives 0 on a match. The message may go on after that, up to its closing
        // newline.
        EXPECT_EQ(r.error.rfind(message, 0), 0u) << r.error;
        EXPECT_EQ(r.error.back(), '\n');
        values[key] = removed;
    }
}

// A game that draws with fonts of its own names none; one that names a font names its size too.
TEST_F(ReadSettings, OptionalFontKeys) {
    struct Case {
        const char* name;
        bool mainFont;
        const char* sizeFont;  // null: absent
        const char* error;     // the start of the message; null: readable
    };
    // The lone size is 100000, far past the limit of 240 for this screen, so its row would fail if
    // the value were looked at without a font name.
    const Case cases[] = {
        {"neither key", false, nullptr, nullptr},
        {"a size alone is not read", false, "100000", nullptr},
        {"both", true, "9", nullptr},
        {"a font without its size", true, nullptr,
         "config.ini: missing key 'sizeFont' of section [Style]"},
        {"a size past the screen", true, "5000", "config.ini: key 'sizeFont' of section [Style]"},
    };
    for (const Case& c : cases) {
        // Both keys are cleared first, since the fixture starts with them and the round before may
        // have set them again.
        values.erase({"Style", "mainFont"});
        values.erase({"Style", "sizeFont"});
        if (c.mainFont) {
            values[{"Style", "mainFont"}] = "font.ttf";
        }
        if (c.sizeFont) {
            values[{"Style", "sizeFont"}] = c.sizeFont;
        }
        const SettingsResult r = read(false);
        if (!c.error) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << r.error;
            // With no font named, the setting stays empty, which is how the caller can tell.
            EXPECT_EQ(r.settings.mainFont, c.mainFont ? "font.ttf" : "") << c.name;
        } else {
            EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
        }
    }
    // The test scene's reading still wants both.
    values.erase({"Style", "mainFont"});
    values.erase({"Style", "sizeFont"});
    EXPECT_EQ(read(true).error.rfind("config.ini: missing key 'mainFont' of section [Style]", 0),
              0u);
}

TEST_F(ReadSettings, RejectsSizesThatCannotMakeADisplay) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // The zoom is 2 unless a row sets it. 1073741824 x 2 is 2147483648, one more than an int
    // holds. "none" is reported as 0 and 99999999999 as 2147483647, because these messages print
    // the number after conversion and not the text of the file.
    const Case cases[] = {
        {"screenW", "0",
         "config.ini: key 'screenW' of section [Screen] must be at least 1, got 0\n"},
        {"screenW", "-320",
         "config.ini: key 'screenW' of section [Screen] must be at least 1, got -320\n"},
        {"screenH", "none",
         "config.ini: key 'screenH' of section [Screen] must be at least 1, got 0\n"},
        {"zoom", "0", "config.ini: key 'zoom' of section [Screen] must be at least 1, got 0\n"},
        {"zoom", "-2", "config.ini: key 'zoom' of section [Screen] must be at least 1, got -2\n"},
        {"screenW", "1073741824",
         "config.ini: key 'screenW' of section [Screen] times key 'zoom' of section [Screen] "
         "(1073741824 x 2) is too large for a display size\n"},
        {"screenH", "99999999999",
         "config.ini: key 'screenH' of section [Screen] times key 'zoom' of section [Screen] "
         "(2147483647 x 2) is too large for a display size\n"},
    };
    for (const Case& c : cases) {
        const std::string kept = values[{"Screen", c.key}];
        values[{"Screen", c.key}] = c.value;
        const SettingsResult r = read();
        EXPECT_EQ(r.error, c.message) << c.key << " = " << c.value;
        // Put back so that a bad value from one row does not cause the error seen in the next.
        values[{"Screen", c.key}] = kept;
    }
}

TEST_F(ReadSettings, RefusesFontSizesPastTheLimitOfEitherSign) {
    struct Case {
        const char* screenW;
        const char* screenH;
        const char* size;
        std::string message;  // empty: accepted
    };
    // The message for the 320 x 240 rows. The argument is the number as converted, which is why
    // the row with 99999999999 expects 2147483647.
    const auto past240 = [](const char* got) {
        return std::string(
                   "config.ini: key 'sizeFont' of section [Style] must lie between -240 "
                   "and 240 (the smaller side of the 320 x 240 screen), got ") +
               got + "\n";
    };
    // Both ends of the range are allowed, and one past them is not. The reason in brackets depends
    // on what sets the limit: the smaller side of the screen, or the cap of 1024 when that side is
    // larger, as with 1500. The row for -2147483648 matters because that number has no positive
    // counterpart in an int, so a check that negates it would overflow.
    const Case cases[] = {
        {"320", "240", "240", ""},
        {"320", "240", "-240", ""},
        {"320", "240", "0", ""},
        {"320", "240", "241", past240("241")},
        {"320", "240", "-241", past240("-241")},
        {"320", "240", "5000", past240("5000")},
        {"320", "240", "100000", past240("100000")},
        {"320", "240", "2147483647", past240("2147483647")},
        {"320", "240", "99999999999", past240("2147483647")},
        {"320", "240", "-100000", past240("-100000")},
        {"320", "240", "-2147483648", past240("-2147483648")},
        {"200", "600", "200", ""},
        {"200", "600", "-201",
         "config.ini: key 'sizeFont' of section [Style] must lie between -200 and 200 (the "
         "smaller side of the 200 x 600 screen), got -201\n"},
        {"2000", "1500", "1024", ""},
        {"2000", "1500", "-1024", ""},
        {"2000", "1500", "1025",
         "config.ini: key 'sizeFont' of section [Style] must lie between -1024 and 1024 (the "
         "largest font size drawn), got 1025\n"},
        // The screen's own checks come first: its size is what the limit is made of.
        {"0", "240", "5000",
         "config.ini: key 'screenW' of section [Screen] must be at least 1, got 0\n"},
    };
    values[{"Screen", "zoom"}] = "1";
    for (const Case& c : cases) {
        values[{"Screen", "screenW"}] = c.screenW;
        values[{"Screen", "screenH"}] = c.screenH;
        values[{"Style", "sizeFont"}] = c.size;
        const SettingsResult r = read();
        const std::string label =
            std::string("sizeFont = ") + c.size + " at " + c.screenW + " x " + c.screenH;
        EXPECT_EQ(r.error, c.message) << label;
        if (c.message.empty()) {
            EXPECT_EQ(r.settings.sizeFont, parseInt(c.size)) << label;
        }
    }
}

// The other side of the refusals above: 1073741823 x 2 is 2147483646 and still fits. At zoom 1 the
// width may be INT_MAX itself. The height stays at 240, so the font size of 9 remains within its
// limit.
TEST_F(ReadSettings, AcceptsTheLargestProductThatFits) {
    values[{"Screen", "screenW"}] = "1073741823";
    EXPECT_TRUE(read().ok());
    values[{"Screen", "zoom"}] = "1";
    values[{"Screen", "screenW"}] = "2147483647";
    EXPECT_TRUE(read().ok());
}

}  // namespace

// An absent key gives kMonitorFrameRate, which is kept apart from 0, the value for running
// unpaced.
TEST_F(ReadSettings, FrameRateIsOptionalAndAWholeNumberUpTo1000) {
    EXPECT_EQ(read().settings.frameRate, kMonitorFrameRate) << "absent: the monitor's rate";
    struct Case {
        const char* text;
        int expected;  // -2: refused
    };
    // Stricter than the other integers: spaces around the number are fine, but a sign, a fraction
    // or any text after it is refused, where the zoom takes " 3 times" as 3. A number that is too
    // large is refused too and not cut to 1000. No accepted row expects -2, so it can mark the
    // refused ones.
    const Case cases[] = {
        {"0", 0},       {"1", 1},     {"30", 30},   {"60", 60},          {" 144 ", 144},
        {"1000", 1000}, {"0060", 60}, {"1001", -2}, {"99999999999", -2}, {"-1", -2},
        {"+60", -2},    {"", -2},     {"  ", -2},   {"60fps", -2},       {"60 fps", -2},
        {"59.94", -2},  {"1e3", -2},  {"0x3c", -2}, {"sixty", -2},       {"- 1", -2},
    };
    for (const Case& c : cases) {
        values[{"Screen", "frameRate"}] = c.text;
        const SettingsResult r = read();
        if (c.expected == -2) {
            EXPECT_FALSE(r.ok()) << "frameRate = \"" << c.text << "\"";
            // The message quotes the text as written, spaces included, and not a converted number
            // as the size messages do.
            EXPECT_EQ(r.error,
                      std::string("config.ini: key 'frameRate' of section [Screen] must be "
                                  "a whole number from 0 (unpaced) to 1000, or absent for "
                                  "the monitor's rate, got '") +
                          c.text + "'\n");
        } else {
            ASSERT_TRUE(r.ok()) << "frameRate = \"" << c.text << "\": " << r.error;
            EXPECT_EQ(r.settings.frameRate, c.expected) << "frameRate = \"" << c.text << "\"";
        }
    }
}

// The path is passed on as written, with its spaces and backslashes. Reading the settings does not
// ask for the file to exist.
TEST_F(ReadSettings, IconIsOptionalAndNamesAFile) {
    EXPECT_EQ(read().settings.icon, "") << "absent: tolvar's own";
    for (const char* path : {"assets/icon/tolvar.png", "my icon.png", "C:\\games\\icon.png"}) {
        values[{"Style", "icon"}] = path;
        const SettingsResult r = read();
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.settings.icon, path);
    }
    // An empty or blank value is an error, so an empty icon setting can only mean that the key was
    // absent. The title differs: there an empty value is accepted.
    for (const char* blank : {"", " ", "\t"}) {
        values[{"Style", "icon"}] = blank;
        const SettingsResult r = read();
        EXPECT_EQ(r.error, std::string("config.ini: key 'icon' of section [Style] must name a "
                                       "PNG file, or be absent for tolvar's own icon\n"))
            << "icon = \"" << blank << "\"";
    }
}
