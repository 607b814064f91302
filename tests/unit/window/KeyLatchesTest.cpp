#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/KeyLatches.h"

using namespace tolvar;

namespace {

// One pass is written as the keys down in it: 'A' Alt, 'E' Enter, '1'..'4' the digits.
// What a pass does is written as 'T' for the mode switch followed by each zoom, in order.
std::string runPass(KeyLatches& latches, const std::string& down) {
    const auto has = [&down](char c) { return down.find(c) != std::string::npos; };
    const KeyActions a =
        latches.update(has('A'), has('E'), {has('1'), has('2'), has('3'), has('4')});
    std::string done = a.toggleFullscreen ? "T" : "";
    for (int i = 0; i < a.zoomCount; ++i) {
        done += static_cast<char>('0' + a.zooms[static_cast<std::size_t>(i)]);
    }
    return done;
}

struct Sequence {
    const char* name;
    std::vector<std::string> passes;
    std::vector<std::string> expected;
};

TEST(KeyLatches, SwitchesAndZoomsOnceForEachPress) {
    const Sequence cases[] = {
        {"Alt+Enter held for many passes switches once",
         {"AE", "AE", "AE", "AE", "AE"},
         {"T", "", "", "", ""}},
        {"Enter re-pressed with Alt held: one switch",
         {"A", "AE", "A", "AE", "A"},
         {"", "T", "", "", ""}},
        {"releasing both re-arms the switch",
         {"AE", "A", "", "A", "AE", "", "AE"},
         {"T", "", "", "", "T", "", "T"}},
        {"Alt re-pressed with Enter held: one switch",
         {"E", "AE", "E", "AE", "E"},
         {"", "T", "", "", ""}},
        {"releasing Alt alone does not re-arm", {"AE", "E", "E", "AE"}, {"T", "", "", ""}},
        {"Enter alone or Alt alone does nothing",
         {"E", "", "A", "", "E", "A", ""},
         {"", "", "", "", "", "", ""}},
        {"Enter before Alt counts once Alt joins", {"E", "AE"}, {"", "T"}},
        {"Alt+2 re-pressed with Alt held zooms twice", {"A", "A2", "A", "A2"}, {"", "2", "", "2"}},
        {"2 held while Alt is re-pressed zooms twice", {"2", "A2", "2", "A2"}, {"", "2", "", "2"}},
        {"Alt+digit held zooms once", {"A3", "A3", "A3"}, {"3", "", ""}},
        {"digit alone does nothing", {"1", "2", "34"}, {"", "", ""}},
        {"two digits first seen together zoom in digit order", {"A31"}, {"13"}},
        {"a second digit joining zooms only for itself", {"A1", "A13", "A13"}, {"1", "3", ""}},
        {"all four at once", {"A4321"}, {"1234"}},
        {"switch and zoom in the same pass: switch first", {"AE3"}, {"T3"}},
        {"zooming does not re-arm the switch", {"AE", "AE2", "A2", "AE"}, {"T", "2", "", ""}},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLatches latches;
        ASSERT_EQ(c.passes.size(), c.expected.size());
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            EXPECT_EQ(runPass(latches, c.passes[i]), c.expected[i])
                << "pass " << i << " with keys \"" << c.passes[i] << "\"";
        }
    }
}

TEST(KeyLatches, RemembersTheKeysOfTheLatestPass) {
    KeyLatches latches;
    runPass(latches, "AE2");
    EXPECT_TRUE(latches.altDown);
    EXPECT_TRUE(latches.enterDown);
    EXPECT_EQ(latches.digitDown, (std::array<bool, 4>{false, true, false, false}));
    runPass(latches, "4");
    EXPECT_FALSE(latches.altDown);
    EXPECT_FALSE(latches.enterDown);
    EXPECT_EQ(latches.digitDown, (std::array<bool, 4>{false, false, false, true}));
}

}  // namespace
