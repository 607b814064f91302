/*
 * Checks how keyboard, mouse and gamepad events turn into what a game can ask about during one
 * pass of its loop. Key sequences written as short strings go straight through ShellBindings,
 * which decides the events the shell keeps for itself. Hand-built Allegro events then go through
 * Input pass by pass: beginPass opens a pass, the events follow, keysHeld gives the keyboard's
 * state at its end, and the queries come last. Pad lists are matched to numbers by gamepadSlots
 * directly and then through Input's gamepadsNow. Results are mostly compared as strings, so that
 * order and extra entries count as well as presence.
 */
#include <gtest/gtest.h>
#include <tolvar/window/Input.h>

#include <sstream>
#include <string>
#include <vector>

#include "window/GamepadSlots.h"

using namespace tolvar;

namespace {

// Keys of the tables: A left Alt, R right Alt (AltGr), E main Enter, P keypad Enter, 1..5
// main-row digits, X the letter x.
int keyOf(char c) {
    switch (c) {
        case 'A':
            return ALLEGRO_KEY_ALT;
        case 'R':
            return ALLEGRO_KEY_ALTGR;
        case 'E':
            return ALLEGRO_KEY_ENTER;
        case 'P':
            return ALLEGRO_KEY_PAD_ENTER;
        case 'X':
            return ALLEGRO_KEY_X;
        default:
            // Relies on Allegro numbering the main-row digits consecutively: '4' gives
            // ALLEGRO_KEY_1 + 3, which is ALLEGRO_KEY_4. A letter without its own case also lands
            // here and yields an unrelated code, so a new letter in the tables needs a case first.
            return ALLEGRO_KEY_1 + (c - '1');
    }
}

// A sequence of keyboard events as tokens: "+K" press, "-K" release, "cK" a character of key K;
// "!+K" a press whose Alt modifier is missing although Alt is held (Windows after an
// activation); "=A" / "=a" the window's key state showing left Alt down / up at a pass's end.
// A press carries the Alt modifier while either Alt is held, as X11 reports Mod1. Answers the
// tokens that reach the game.
std::string reaching(const std::string& sequence) {
    // One ShellBindings serves the whole sequence, because the fate of a press has to carry over
    // to its later characters and release. altL and altR are this function's own model of the
    // keyboard, used to work out the modifier an event would carry.
    ShellBindings b;
    std::istringstream in(sequence);
    std::string token;
    std::string out;
    bool altL = false;
    bool altR = false;
    while (in >> token) {
        // A key-state token is not an event, so it adds nothing to the answer. It tells the
        // bindings what the window saw and moves the model along with it: after "=A" the following
        // presses carry the Alt modifier although no "+A" came.
        if (token == "=A" || token == "=a") {
            b.altSeen(token == "=A");
            altL = token == "=A";
            continue;
        }
        // The '!' is cut off before parsing and stays out of the answer, so "!+E" that reaches the
        // game is listed as "+E". It affects the modifier of this one event and leaves the
        // modelled Alt state alone.
        const bool noMod = token[0] == '!';
        const std::string t = noMod ? token.substr(1) : token;
        const int key = keyOf(t[1]);
        ShellBindings::Kind kind = t[0] == '+'   ? ShellBindings::Kind::Down
                                   : t[0] == '-' ? ShellBindings::Kind::Up
                                                 : ShellBindings::Kind::Char;
        // The modifier comes from the Alt state before this event, since the model is updated
        // further down. With no other Alt held, "+A" is therefore offered without the modifier and
        // "-A" with it.
        if (!b.isShells(kind, key, !noMod && (altL || altR))) {
            out += (out.empty() ? "" : " ") + t;
        }
        // The model follows Alt's presses and releases whether or not the bindings kept the event,
        // because it stands for the physical key. Characters do not move it.
        if (key == ALLEGRO_KEY_ALT && kind != ShellBindings::Kind::Char) {
            altL = kind == ShellBindings::Kind::Down;
        }
        if (key == ALLEGRO_KEY_ALTGR && kind != ShellBindings::Kind::Char) {
            altR = kind == ShellBindings::Kind::Down;
        }
    }
    return out;
}

// A press settles who owns the key until its release. In "+A +E cE -A -E" the shell takes Enter's
// press, so the character and the release stay with the shell even though Alt is already up by
// then. In "+E cE +A -E -A" the game had the press, so it also gets the release and no key is left
// stuck down there.
TEST(ShellBindings, KeepsTheBindingsFromTheGame) {
    struct Row {
        const char* name;
        const char* events;
        const char* reaches;
    };
    // A binding needs both the left Alt known to be down and the modifier on the press. "+R +E"
    // has the modifier without the left Alt, "+A !+E" has the left Alt without the modifier, and
    // both reach the game. "=A +E" shows that the key state alone is enough to make the left Alt
    // known, and "+A =a +E" that it can also take it back.
    const Row rows[] = {
        {"Alt+Enter: only Alt's own events", "+A +E cE -E -A", "+A -A"},
        {"Alt+2: only Alt's own events", "+A +2 c2 -2 -A", "+A -A"},
        {"Alt+1 and Alt+4 too", "+A +1 c1 -1 +4 c4 -4 -A", "+A -A"},
        {"Enter released after Alt: its release is the shell's", "+A +E cE -A -E", "+A -A"},
        {"Enter's repeats while held are the shell's, Alt up or not", "+A +E cE cE -A cE -E",
         "+A -A"},
        {"Enter pressed twice with Alt held: both the shell's", "+A +E -E +E -E -A", "+A -A"},
        {"Enter alone is the game's", "+E cE -E", "+E cE -E"},
        {"Enter after Alt's release is the game's", "+A -A +E cE -E", "+A -A +E cE -E"},
        {"Enter first, Alt joining: the game had the press, keeps the release", "+E cE +A -E -A",
         "+E cE +A -E -A"},
        {"right Alt+Enter is the game's", "+R +E cE -E -R", "+R +E cE -E -R"},
        {"left Alt+keypad Enter is the game's", "+A +P cP -P -A", "+A +P cP -P -A"},
        {"left Alt+5 is the game's", "+A +5 c5 -5 -A", "+A +5 c5 -5 -A"},
        {"left Alt+x is the game's", "+A +X cX -X -A", "+A +X cX -X -A"},
        {"Alt+2 then 3 with Alt still held", "+A +2 c2 -2 +3 c3 -3 -A", "+A -A"},
        {"a press without the Alt modifier: Alt's release was missed", "+A !+E cE -E -A",
         "+A +E cE -E -A"},
        {"Alt down in the key state without an event (taken for a repeat)", "=A +E cE -E", ""},
        {"Alt up in the key state: its release was lost", "+A =a +E cE -E", "+A +E cE -E"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(reaching(r.events), r.reaches) << r.events;
    }
}

// ALLEGRO_EVENT is a union whose members share the leading type field, so the type set through the
// keyboard member is the one a reader finds in the event itself. Modifiers default to none, so a
// test of the bindings has to pass them explicitly.
ALLEGRO_EVENT keyEvent(ALLEGRO_EVENT_TYPE type, int key, int unichar = 0, bool repeat = false,
                       unsigned modifiers = 0) {
    ALLEGRO_EVENT e{};
    e.keyboard.type = type;
    e.keyboard.keycode = key;
    e.keyboard.unichar = unichar;
    e.keyboard.repeat = repeat;
    e.keyboard.modifiers = modifiers;
    return e;
}

// Allegro numbers mouse buttons from 1, so 0 stands for no button in the wheel events. dz is the
// change in the wheel's position, not the position itself.
ALLEGRO_EVENT mouseEvent(ALLEGRO_EVENT_TYPE type, unsigned button, int dz = 0) {
    ALLEGRO_EVENT e{};
    e.mouse.type = type;
    e.mouse.button = button;
    e.mouse.dz = dz;
    return e;
}

// The keys the fixtures use, by name (the library names keys only once it is set up).
std::string keyName(int key) {
    switch (key) {
        case ALLEGRO_KEY_A:
            return "A";
        case ALLEGRO_KEY_X:
            return "X";
        case ALLEGRO_KEY_2:
            return "2";
        case ALLEGRO_KEY_LEFT:
            return "LEFT";
        case ALLEGRO_KEY_BACKSPACE:
            return "BACKSPACE";
        case ALLEGRO_KEY_ENTER:
            return "ENTER";
        case ALLEGRO_KEY_ALT:
            return "ALT";
        default:
            // A key outside the list prints as its number, so an unexpected event still shows up
            // in a failed comparison.
            return std::to_string(key);
    }
}

std::string describe(const std::vector<KeyEvent>& events) {
    std::string out;
    for (const KeyEvent& k : events) {
        // The repeat flag is looked at before down, so a repeat reads as "r" whatever its down
        // flag says and cannot pass for a second press.
        out += std::string(out.empty() ? "" : " ") +
               (k.repeat ? "r"
                : k.down ? "+"
                         : "-") +
               keyName(k.key);
    }
    return out;
}

TEST(Input, APassHoldsItsEventsInOrderAndStartsAfresh) {
    Input in;
    in.beginPass();
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_X));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_X, 'x'));
    // The first character of X adds text but no key event, as the press was already recorded from
    // KEY_DOWN. This one is flagged as a repeat and adds both an "rX" and a second 'x', hence "+X
    // rX -X" beside "xx".
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_X, 'x', true));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_X));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LEFT));
    // The arrow key's character event has no code point, so it adds nothing to the text, whereas
    // Backspace's 8 is kept as "\b".
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT, 0));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_BACKSPACE));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_BACKSPACE, 8));
    // X is left out of the held keys because it went up again within the pass. down() has to agree
    // with this state at the end, while pressed() and released() still report what happened in
    // between.
    in.keysHeld(std::bitset<ALLEGRO_KEY_MAX>().set(ALLEGRO_KEY_LEFT).set(ALLEGRO_KEY_BACKSPACE));

    EXPECT_EQ(describe(in.keyEvents()), "+X rX -X +LEFT +BACKSPACE");
    EXPECT_TRUE(in.pressed(ALLEGRO_KEY_X));
    EXPECT_TRUE(in.released(ALLEGRO_KEY_X));
    EXPECT_TRUE(in.repeated(ALLEGRO_KEY_X));
    EXPECT_FALSE(in.down(ALLEGRO_KEY_X));  // pressed and released within the pass
    EXPECT_TRUE(in.down(ALLEGRO_KEY_LEFT));
    EXPECT_FALSE(in.repeated(ALLEGRO_KEY_LEFT));
    EXPECT_EQ(in.characters(), std::u32string(U"xx\b"));
    EXPECT_EQ(in.text(), "xx\b");

    // A new pass forgets the events and characters of the last one. The held keys are given again,
    // so LEFT reads as down without being pressed a second time.
    in.beginPass();
    in.keysHeld(std::bitset<ALLEGRO_KEY_MAX>().set(ALLEGRO_KEY_LEFT));
    EXPECT_TRUE(in.keyEvents().empty());
    EXPECT_TRUE(in.characters().empty());
    EXPECT_FALSE(in.pressed(ALLEGRO_KEY_X));
    EXPECT_FALSE(in.released(ALLEGRO_KEY_X));
    EXPECT_FALSE(in.pressed(ALLEGRO_KEY_LEFT));
    EXPECT_TRUE(in.down(ALLEGRO_KEY_LEFT));  // still held: down without a press
    EXPECT_FALSE(in.down(0));
    // ALLEGRO_KEY_MAX is one past the last bit of the key set, so it has to be answered without
    // looking it up.
    EXPECT_FALSE(in.down(ALLEGRO_KEY_MAX));
}

// Runs the bindings through Input itself, where a kept event must be missing from the key events,
// the characters and the pressed and released queries alike.
TEST(Input, TheBindingsReachNeitherTheEventsNorTheCharacters) {
    Input in;
    in.beginPass();
    const unsigned alt = ALLEGRO_KEYMOD_ALT;
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_A));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_A, 'a'));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_A));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ALT));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ENTER, 0, false, alt));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_ENTER, '\r', false, alt));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_ENTER, '\r', true, alt));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_ENTER, 0, false, alt));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_2, 0, false, alt));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_2, '2', false, alt));
    // Alt goes up before the 2 does, so the 2's release carries no modifier. It is still the
    // shell's because its press was, and released() must not report it.
    in.event(keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_ALT, 0, false, alt));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_2));
    // With Alt up this Enter belongs to the game. The "+ENTER" at the end of the expected string
    // is the sole one, which shows that the earlier Alt+Enter left no press behind.
    in.event(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ENTER));
    in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_ENTER, '\r'));
    EXPECT_EQ(describe(in.keyEvents()), "+A -A +ALT -ALT +ENTER");
    EXPECT_EQ(in.characters(), std::u32string(U"a\r"));
    EXPECT_TRUE(in.pressed(ALLEGRO_KEY_ENTER));  // the lone Enter at the end
    EXPECT_FALSE(in.pressed(ALLEGRO_KEY_2));
    EXPECT_FALSE(in.released(ALLEGRO_KEY_2));
}

TEST(Input, TextIsTheCharactersAsUtf8) {
    struct Row {
        char32_t c;
        const char* utf8;
    };
    // The values sit at the edges of the encoding's lengths: 0x7F is the last with one byte, 0x7FF
    // with two, 0xFFFF with three, and 0x10FFFF is the last code point. 0xE9 is binary 11 101001,
    // split into C3 and A9. A surrogate and a value past the end both become EF BF BD, the
    // replacement character U+FFFD.
    const Row rows[] = {{U'a', "a"},
                        {0x7F, "\x7F"},
                        {0xE9, "\xC3\xA9"},
                        {0x7FF, "\xDF\xBF"},
                        {0x20AC, "\xE2\x82\xAC"},
                        {0xFFFF, "\xEF\xBF\xBF"},
                        {0x1F600, "\xF0\x9F\x98\x80"},
                        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                        {0xD800, "\xEF\xBF\xBD"},
                        {0x110000, "\xEF\xBF\xBD"}};
    for (const Row& r : rows) {
        std::string out;
        appendUtf8(out, r.c);
        EXPECT_EQ(out, r.utf8) << "U+" << std::hex << static_cast<unsigned>(r.c);
    }
    Input in;
    in.beginPass();
    // The characters come with key code 0 and without a press, so the text grows while the key
    // events stay empty.
    for (const char32_t c : {U'n', char32_t{0xE9}, char32_t{0x1F600}}) {
        in.event(keyEvent(ALLEGRO_EVENT_KEY_CHAR, 0, static_cast<int>(c)));
    }
    EXPECT_EQ(in.text(), "n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_TRUE(in.keyEvents().empty());
}

// Buttons get no separate held state as keys do: mouseDown follows from the button events and has
// to survive beginPass, while presses, releases and the wheel start again. The two wheel steps 1
// and 2 add up to 3 within the pass. Button numbers out of range read as up.
TEST(Input, MouseButtonsAndWheelByPass) {
    Input in;
    in.beginPass();
    in.event(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 1));
    in.event(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 1));
    in.event(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 2));
    in.event(mouseEvent(ALLEGRO_EVENT_MOUSE_AXES, 0, 1));
    in.event(mouseEvent(ALLEGRO_EVENT_MOUSE_AXES, 0, 2));
    EXPECT_TRUE(in.mousePressed(1));
    EXPECT_TRUE(in.mouseReleased(1));
    EXPECT_FALSE(in.mouseDown(1));
    EXPECT_TRUE(in.mousePressed(2));
    EXPECT_TRUE(in.mouseDown(2));
    EXPECT_FALSE(in.mouseDown(3));
    EXPECT_EQ(in.wheel(), 3);
    in.beginPass();
    EXPECT_FALSE(in.mousePressed(2));
    EXPECT_TRUE(in.mouseDown(2));
    EXPECT_EQ(in.wheel(), 0);
    in.event(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 2));
    EXPECT_TRUE(in.mouseReleased(2));
    EXPECT_FALSE(in.mouseDown(2));
    EXPECT_FALSE(in.mouseDown(0));
    EXPECT_FALSE(in.mouseDown(99));
}

TEST(GamepadSlots, PadsKeepTheirNumbersAndNewOnesTakeTheLowestFree) {
    // The integers are never read; their addresses serve as three distinct pad handles.
    int a = 0;
    int b = 0;
    int c = 0;
    struct Row {
        const char* name;
        std::vector<PadName> before;
        std::vector<PadName> now;
        std::vector<int> slots;
    };
    // The position in before is a pad's number, an entry with a null handle is a free number, and
    // slots[i] is the number given to now[i]. In the third row B is found at 1 and keeps it, and C
    // takes the free 0, giving {1, 0}. Handle and name must both match, so "C" on A's handle
    // counts as new and takes the 0 that A no longer holds.
    const Row rows[] = {
        {"first pads in the library's order", {}, {{&a, "A"}, {&b, "B"}}, {0, 1}},
        {"pad 0 unplugged: pad B keeps 1", {{&a, "A"}, {&b, "B"}}, {{&b, "B"}}, {1}},
        {"a new pad takes the free 0", {{nullptr, ""}, {&b, "B"}}, {{&b, "B"}, {&c, "C"}}, {1, 0}},
        {"the library's order changed: numbers follow the pads",
         {{&a, "A"}, {&b, "B"}},
         {{&b, "B"}, {&a, "A"}},
         {1, 0}},
        {"a handle reused for another pad is a new pad",
         {{&a, "A"}, {&b, "B"}},
         {{&a, "C"}, {&b, "B"}},
         {0, 1}},
        {"more pads than numbers: the next after the last",
         {{&a, "A"}},
         {{&a, "A"}, {&b, "B"}, {&c, "C"}},
         {0, 1, 2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(gamepadSlots(r.before, r.now), r.slots);
    }
}

// A pad as plugged in, with its state at that moment. axes has one entry per stick holding its
// number of axes, so this one has five sticks and the fourth has a single axis. The -0.5 lets a
// test see that the starting state is taken over; heldButton -1 means nothing is held.
Gamepad::Plugged pad(const void* id, const char* name, int heldButton = -1) {
    Gamepad::Plugged p;
    p.id = id;
    p.name = name;
    p.buttons = 11;
    p.axes = {2, 2, 2, 1, 1};
    if (heldButton >= 0) {
        p.now.button[heldButton] = 32767;
    }
    p.now.stick[1].axis[0] = -0.5f;
    return p;
}

ALLEGRO_EVENT joystickEvent(ALLEGRO_EVENT_TYPE type, const void* id, int button, int stick = 0,
                            int axis = 0, float pos = 0.0f) {
    ALLEGRO_EVENT e{};
    e.joystick.type = type;
    // The library's handle, only compared.
    e.joystick.id = static_cast<ALLEGRO_JOYSTICK*>(const_cast<void*>(id));
    e.joystick.button = button;
    e.joystick.stick = stick;
    e.joystick.axis = axis;
    e.joystick.pos = pos;
    return e;
}

// Gives the changes in the order reported, for example "0 connected A, 1 connected B", so the
// comparisons also fix that order.
std::string describe(const std::vector<GamepadChange>& changes) {
    std::string out;
    for (const GamepadChange& c : changes) {
        out += (out.empty() ? "" : ", ") + std::to_string(c.pad) +
               (c.connected ? " connected " : " disconnected ") + c.name;
    }
    return out;
}

// One Input lives through the whole story, so each step builds on the numbers left by the one
// before. gamepadsNow takes the complete list of plugged pads and answers the difference from the
// previous list.
TEST(Input, GamepadsPluggedInAndOutWhileRunning) {
    int a = 0;
    int b = 0;
    int c = 0;
    Input in;
    in.beginPass();
    EXPECT_EQ(in.gamepadCount(), 0);
    EXPECT_FALSE(in.gamepadConnected(0));
    EXPECT_EQ(describe(in.gamepadsNow({pad(&a, "A", 0), pad(&b, "B")})),
              "0 connected A, 1 connected B");
    ASSERT_EQ(in.gamepadCount(), 2);
    EXPECT_EQ(in.gamepad(0).name(), "A");
    EXPECT_TRUE(in.gamepad(0).down(0));  // held when plugged in: down, not pressed
    EXPECT_FALSE(in.gamepad(0).pressed(0));
    EXPECT_FLOAT_EQ(in.gamepad(0).axis(1, 0), -0.5f);
    EXPECT_EQ(in.gamepad(0).stickCount(), 5);
    EXPECT_EQ(in.gamepad(0).axisCount(3), 1);

    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, &b, PadButton::A));
    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, &b, PadButton::Start));
    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_UP, &b, PadButton::Start));
    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_AXIS, &b, 0, PadStick::Dpad, 1, -1));
    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_AXIS, &b, 0, 2, 0, 1.5f));
    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, &c, 3));   // not plugged in
    in.event(joystickEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, &b, 40));  // no such button
    const Gamepad& pb = in.gamepad(1);
    EXPECT_TRUE(pb.pressed(PadButton::A));
    EXPECT_TRUE(pb.down(PadButton::A));
    EXPECT_TRUE(pb.pressed(PadButton::Start));
    EXPECT_TRUE(pb.released(PadButton::Start));
    EXPECT_FALSE(pb.down(PadButton::Start));
    EXPECT_FLOAT_EQ(pb.axis(PadStick::Dpad, 1), -1.0f);
    EXPECT_FLOAT_EQ(pb.axis(2, 0), 1.0f);  // kept within -1..1
    // A stick the pad does not have reads as centred.
    EXPECT_FLOAT_EQ(pb.axis(7, 0), 0.0f);
    // The press of button 3 came from a handle not plugged in, and must not end up on the first
    // pad.
    EXPECT_FALSE(in.gamepad(0).pressed(3));

    // As with keys, the press is gone in the new pass and the button stays down.
    in.beginPass();
    EXPECT_FALSE(in.gamepad(1).pressed(PadButton::A));
    EXPECT_TRUE(in.gamepad(1).down(PadButton::A));

    // A unplugged: B keeps its number; C plugged in takes A's; A again takes the next.
    EXPECT_EQ(describe(in.gamepadsNow({pad(&b, "B")})), "0 disconnected A");
    // Number 0 is now a gap: it answers as an unconnected pad without buttons, and the count stays
    // 2 because B still holds 1.
    EXPECT_FALSE(in.gamepadConnected(0));
    EXPECT_EQ(in.gamepad(0).buttonCount(), 0);
    EXPECT_EQ(in.gamepadCount(), 2);
    EXPECT_TRUE(in.gamepad(1).down(PadButton::A));  // unchanged for a pad kept
    EXPECT_EQ(describe(in.gamepadsNow({pad(&b, "B"), pad(&c, "C")})), "0 connected C");
    EXPECT_EQ(describe(in.gamepadsNow({pad(&b, "B"), pad(&c, "C"), pad(&a, "A")})),
              "2 connected A");
    // The last numbers freed: the count shrinks to one past the highest held.
    EXPECT_EQ(describe(in.gamepadsNow({pad(&c, "C")})), "1 disconnected B, 2 disconnected A");
    EXPECT_EQ(in.gamepadCount(), 1);
    EXPECT_EQ(describe(in.gamepadsNow({})), "0 disconnected C");
    EXPECT_EQ(in.gamepadCount(), 0);
    // A number out of range gives an unconnected pad, so callers may ask without checking first.
    EXPECT_FALSE(in.gamepad(-1).connected());
}

}  // namespace
