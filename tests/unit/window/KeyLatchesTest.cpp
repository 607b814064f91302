/*
 * Checks how held keys and queued key events become one mode switch or zoom per press, and how a
 * change of focus keeps stale keys out of that. The first tests give KeyLatches just a snapshot of
 * the keys in each pass; the next queue events and replay them before the snapshot; the last put
 * both through the latches' FocusKeys, which filters them first. Keys, passes and outcomes are
 * written as short strings. Latches keep their state from pass to pass, so a table row is a story
 * read from left to right and starts with fresh latches.
 */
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
    // A key missing from the string is passed as up, so "" is a pass with nothing held. Digit '1'
    // goes to index 0 of the digits.
    const KeyActions a =
        latches.update(has('A'), has('E'), {has('1'), has('2'), has('3'), has('4')});
    std::string done = a.toggleFullscreen ? "T" : "";
    // zoomCount says how many entries of zooms are read. An entry holds the digit itself, so 3
    // becomes '3'.
    for (int i = 0; i < a.zoomCount; ++i) {
        done += static_cast<char>('0' + a.zooms[static_cast<std::size_t>(i)]);
    }
    return done;
}

// passes and expected run side by side, one outcome for each pass. The tests stop at a row whose
// lengths differ before they index it.
struct Sequence {
    const char* name;
    std::vector<std::string> passes;
    std::vector<std::string> expected;
};

// The switch and the zooms arm differently. After a switch both Alt and Enter must be up in the
// same pass before another: "AE", "A", "AE" switches once, while "AE", "", "AE" switches twice. A
// zoom fires whenever Alt and its digit come to be down together, so re-pressing either of them is
// enough: "A2", "A", "A2" and "A2", "2", "A2" both zoom twice.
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

// A pass with key events is written "events|snapshot": each event is '+' (press) or '-'
// (release) and a key letter, replayed before the snapshot is taken, as Window does.
std::string runPassWithEvents(KeyLatches& latches, const std::string& pass, bool keysOurs = true) {
    const std::size_t bar = pass.find('|');
    const std::string events = pass.substr(0, bar);
    for (std::size_t i = 0; i + 1 < events.size(); i += 2) {
        const char k = events[i + 1];
        // Digits are reached by counting on from Digit1, so '3' is Digit1 + 2. This needs the four
        // digit values of BoundKey to stay consecutive and in order.
        const BoundKey key =
            k == 'A'   ? BoundKey::Alt
            : k == 'E' ? BoundKey::Enter
                       : static_cast<BoundKey>(static_cast<int>(BoundKey::Digit1) + (k - '1'));
        latches.queue(key, events[i] == '+');
    }
    // The replayed actions and the snapshot's are joined in one string, so a press counted by both
    // would show up twice. With Alt already down, "+E|AE" must give "T" from the replay and
    // nothing from the snapshot after it.
    std::string done;
    for (const KeyActions& a : latches.replay(keysOurs)) {
        done += a.toggleFullscreen ? "T" : "";
        for (int i = 0; i < a.zoomCount; ++i) {
            done += static_cast<char>('0' + a.zooms[static_cast<std::size_t>(i)]);
        }
    }
    return done + runPass(latches, pass.substr(bar + 1));
}

// A snapshot cannot show a key that went down and up since the last one, so such presses have to
// come from the events. After "AE" has switched, "-E-A+A+E-E-A|" first lets both keys go, which
// arms the switch again, and then presses them, giving the second "T". The order of events also
// counts: "+3-3+2-2" zooms 3 and then 2, unlike digits first seen together in a snapshot, which go
// in digit order.
TEST(KeyLatches, PressesBetweenSnapshotsCountFromTheirEvents) {
    // A frame stalled by a mode switch: the snapshots on either side show the keys up.
    const Sequence cases[] = {
        {"Alt+Enter pressed and released between two snapshots switches",
         {"", "+A+E-E-A|"},
         {"", "T"}},
        {"the release of the last switch and a new press in one stall: a second switch",
         {"AE", "-E-A+A+E-E-A|"},
         {"T", "T"}},
        {"two whole presses in one stall: two switches", {"+A+E-E-A+A+E-E-A|"}, {"TT"}},
        {"digits pressed in one stall zoom in the order pressed", {"A", "+3-3+2-2|A"}, {"", "32"}},
        {"Alt held, 2 re-pressed in one stall: zooms twice", {"A2", "-2+2-2|A"}, {"2", "2"}},
        {"events that agree with the snapshot add nothing",
         {"+A|A", "+E|AE", "AE", "-E-A|"},
         {"", "T", "", ""}},
        {"a press the snapshot sees before its event is replayed counts once",
         {"AE", "+A+E|AE", "-E-A|"},
         {"T", "", ""}},
        {"Enter's press without Alt does nothing", {"+E-E|", "+A-A|"}, {"", ""}},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLatches latches;
        ASSERT_EQ(c.passes.size(), c.expected.size());
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            EXPECT_EQ(runPassWithEvents(latches, c.passes[i]), c.expected[i])
                << "pass " << i << " \"" << c.passes[i] << "\"";
        }
    }
}

TEST(KeyLatches, EventsWhileTheKeysAreNotOursAreDropped) {
    KeyLatches latches;
    // Another window had the focus: its keys reach neither the replay nor a later pass.
    EXPECT_EQ(runPassWithEvents(latches, "+A+E|", false), "");
    EXPECT_TRUE(latches.pending.empty());
    // Had the queue kept "+A+E" from the pass before, the replay here would begin with them and
    // switch.
    EXPECT_EQ(runPassWithEvents(latches, "+E|E"), "");
}

TEST(KeyLatches, KeepsOnlyTheLatestEventsWhenNeverReplayed) {
    KeyLatches latches;
    // Even steps press and odd ones release, so Enter ends up released after the last step, 999.
    // Alt is not down during any of them, so none of these can switch.
    for (int i = 0; i < 1000; ++i) {
        latches.queue(BoundKey::Enter, i % 2 == 0);
    }
    latches.queue(BoundKey::Alt, true);
    latches.queue(BoundKey::Enter, true);
    // The queue has a bound, so a window that never replays cannot grow it without end. The oldest
    // events are the ones to go: the two queued last must survive, in order.
    ASSERT_LE(latches.pending.size(), 32u);
    EXPECT_EQ(latches.pending.back(), std::make_pair(BoundKey::Enter, true));
    const std::vector<KeyActions> passes = latches.replay(true);
    // The last replayed step is Enter's press with Alt down, which switches however much of the
    // earlier run was dropped.
    EXPECT_TRUE(passes.back().toggleFullscreen);
}

// These fields are what the next pass is compared with, so a pass replaces them completely: "AE2"
// sets Alt, Enter and index 1, and "4" clears those and leaves index 3 alone.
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

namespace {

// Keys of the focus tables, by letter: 'A' Alt, 'E' Enter, '1'..'4' the digits, 'S' Space,
// 'X' Escape.
const std::string kLetters = "AE1234SX";

int keyCode(char c) {
    switch (c) {
        case 'A':
            return ALLEGRO_KEY_ALT;
        case 'E':
            return ALLEGRO_KEY_ENTER;
        case 'S':
            return ALLEGRO_KEY_SPACE;
        case 'X':
            return ALLEGRO_KEY_ESCAPE;
        default:
            // Counts on Allegro's digit codes being consecutive, so '4' is ALLEGRO_KEY_1 + 3.
            return ALLEGRO_KEY_1 + (c - '1');
    }
}

// A KeySet has a bit for each key, indexed by Allegro's key code.
KeySet keySet(const std::string& letters) {
    KeySet keys;
    for (const char c : letters) {
        keys.set(static_cast<std::size_t>(keyCode(c)));
    }
    return keys;
}

std::string letters(const KeySet& keys) {
    std::string out;
    // Walks kLetters and not the order of pressing, so the expected strings must list keys in that
    // order: 3 and Alt held together read as "A3". A key whose letter is not in kLetters would not
    // show at all.
    for (const char c : kLetters) {
        if (keys.test(static_cast<std::size_t>(keyCode(c)))) {
            out += c;
        }
    }
    return out;
}

// One pass as the window runs it, written "events|snapshot". Events, in queue order: 'I' the
// display's switch-in, 'O' its switch-out, '+k' and '-k' a press and a release, '*k' a press
// whose modifiers show Alt down. A snapshot ending in '!' names another display (the window
// manager grabs the keyboard). Answers the keys the window's view holds down and, after a
// ':', what the bindings did ('T' the switch, digits the zooms).
std::string runFocusPass(KeyLatches& latches, const std::string& pass) {
    const std::size_t bar = pass.find('|');
    const std::string events = pass.substr(0, bar);
    // A switch-in or switch-out is one character, while a key event is two and moves i on to its
    // letter. "O+E+S" is therefore three events.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const char e = events[i];
        if (e == 'I') {
            latches.focus.switchIn();
        } else if (e == 'O') {
            latches.focus.switchOut();
        } else {
            const char k = events[++i];
            const bool down = e != '-';
            // The focus is told about the event before the letter is tested, so it also learns of
            // Space and Escape, which have no BoundKey and must not be queued. It gets the key and
            // whether the modifiers show Alt, but not the direction, which goes to the queue
            // alone. An event it refuses never reaches the replay.
            if (latches.focus.keyEvent(keyCode(k), e == '*') && k != 'S' && k != 'X') {
                const BoundKey key =
                    k == 'A' ? BoundKey::Alt
                    : k == 'E'
                        ? BoundKey::Enter
                        : static_cast<BoundKey>(static_cast<int>(BoundKey::Digit1) + (k - '1'));
                latches.queue(key, down);
            }
        }
    }
    std::string snapshot = pass.substr(bar + 1);
    // An empty snapshot still counts as taken from this window. The '!' is removed before the
    // letters are turned into keys.
    const bool ours = snapshot.empty() || snapshot.back() != '!';
    if (!ours) {
        snapshot.pop_back();
    }
    // The view has to come after the events and before ours() is asked, since it can move the
    // focus from returning to ours. That is how the presses in "I+A+E|AE" already count in the
    // pass where the focus comes back.
    const KeySet view = latches.focus.view(keySet(snapshot), ours);
    std::string done;
    for (const KeyActions& a : latches.replay(latches.focus.ours())) {
        done += a.toggleFullscreen ? "T" : "";
        for (int i = 0; i < a.zoomCount; ++i) {
            done += static_cast<char>('0' + a.zooms[static_cast<std::size_t>(i)]);
        }
    }
    // The latches are given the filtered view and not the raw snapshot, so a key the focus holds
    // back is up for them too. Otherwise Alt+Enter held across a focus change could switch again.
    const std::string seen = letters(view);
    done += runPass(latches, seen);
    // The colon is there even with nothing to report, so a quiet pass with no keys is ":".
    return seen + ":" + done;
}

TEST(FocusKeys, PhaseFollowsTheSwitchesAndTheViews) {
    // Each letter one input: 'I' a switch-in, 'O' a switch-out, 'k' a key's press, 'v' a view
    // whose snapshot names this window, 'g' one that does not (the window manager grabs the
    // keyboard). Each answer's letter is the phase after that input: 'A' away, 'R' returning,
    // 'O' ours; a key's press adds '-' where it is dropped.
    const struct {
        const char* what;
        const char* inputs;
        const char* phases;
    } cases[] = {
        {"returning from the start, ours from the first view", "vv", "ROO"},
        {"a switch-out is away until a switch-in, whatever the views", "vOvkvI", "ROAA-AAR"},
        {"a switch-in while ours returns, and the next view is ours again", "vIv", "RORO"},
        {"a view during a grab returns, and the next view of the window is ours", "vgkv", "RORRO"},
        {"a switch-out and back before any view", "OIv", "RARO"},
        {"key events keep the phase", "kvk", "RROO"},
    };
    for (const auto& c : cases) {
        FocusKeys focus;
        // Indexing "ARO" needs the phase's values to be 0 for away, 1 for returning and 2 for
        // ours. The phase before any input is written first, so an answer has one more letter than
        // its inputs.
        std::string got(1, "ARO"[static_cast<int>(focus.phase)]);
        for (const char* i = c.inputs; *i != '\0'; ++i) {
            switch (*i) {
                case 'I':
                    focus.switchIn();
                    break;
                case 'O':
                    focus.switchOut();
                    break;
                case 'k':
                    if (!focus.keyEvent(ALLEGRO_KEY_A, false)) {
                        got += '-';
                    }
                    break;
                default:
                    // Handles both 'v' and 'g'. The "A" here is Alt by the table's letters, unlike
                    // the A key pressed above; just the phase is looked at, so the keys seen do
                    // not matter.
                    focus.view(keySet("A"), *i == 'v');
                    break;
            }
            got += "ARO"[static_cast<int>(focus.phase)];
        }
        EXPECT_EQ(got, c.phases) << c.what;
    }
}

TEST(FocusKeys, EveryKeyIsUpWhileAwayAndNoneSticksOrActsOnReturn) {
    // A key already down when the focus returns is held back, meaning shown as up, until a
    // snapshot or an event shows it released. In "+A+E|AE", "O|AE", "I|AE", "|AE" the keys stay
    // hidden after the return, and "-E-A|" frees them for the next switch. Alt has one more way
    // out: a press whose modifiers show it. After "OI|A", "*2|A2" brings Alt back and zooms, while
    // "+2|A2" leaves it hidden and gives "2:".
    const Sequence cases[] = {
        {"keys read as the snapshot while the window has the focus",
         {"+A|A", "+E|AE", "-E|A", "-A|"},
         {"A:", "AE:T", "A:", ":"}},
        {"while away every key is up, and events are dropped",
         {"+A|A", "O|A", "O+E+S|AES", "|AES"},
         {"A:", ":", ":", ":"}},
        {"events from while away count neither in the pass the focus comes back in nor after",
         {"O|", "+A+EI|AE", "|AE"},
         {":", ":", ":"}},
        {"Alt released while away stays up on return: Enter alone does nothing",
         {"+A|A", "O|A", "I|A", "+E|AE", "-E|A", "+A+E|AE"},
         {"A:", ":", ":", "E:", ":", "AE:T"}},
        {"Alt+Enter held across the focus change does not switch again",
         {"+A+E|AE", "O|AE", "I|AE", "|AE", "-E-A|", "+A+E|AE"},
         {"AE:T", ":", ":", ":", ":", "AE:T"}},
        {"a switch-out and back between two passes holds the keys back too",
         {"+A+E|AE", "OI|AE", "-E-A|", "+A+E|AE"},
         {"AE:T", ":", ":", "AE:T"}},
        {"a held-back key seen up counts again from its next press",
         {"+3|3", "OI|3", "|3", "|", "+A+3|A3"},
         {"3:", ":", ":", ":", "A3:3"}},
        {"keys seen up are the snapshot's again, even before the events of their presses",
         {"+A+3|A3", "OI|A3", "|", "|A3", "+A+3|A3"},
         {"A3:3", ":", ":", "A3:3", "A3:"}},
        {"a held-back key released by an event counts again from its next press",
         {"+X|X", "OI|X", "-X|", "+X|X"},
         {"X:", ":", ":", "X:"}},
        {"Alt pressed again unseen after its release went elsewhere: the next key shows it",
         {"+A|A", "O|A", "I|A", "*3|A3"},
         {"A:", ":", ":", "A3:3"}},
        {"Alt held across the focus change joins a new digit that shows it",
         {"+A|A", "OI|A", "*2|A2", "-2|A", "*2|A2"},
         {"A:", ":", "A2:2", "A:", "A2:2"}},
        {"a digit pressed without Alt in its modifiers leaves a held-back Alt held back",
         {"+A|A", "OI|A", "+2|A2"},
         {"A:", ":", "2:"}},
        {"presses just after the focus came back count",
         {"O|", "I+A+E|AE", "|AE"},
         {":", "AE:T", "AE:"}},
        {"keys pressed elsewhere and held into the window are up",
         {"O|", "I|", "|"},
         {":", ":", ":"}},
        {"while the window manager grabs the keyboard every key is up; after, a key released "
         "during the grab is held back",
         {"+A|A", "|A!", "|A", "+E|AE"},
         {"A:", ":", ":", "E:"}},
        {"a key down in the first snapshot with no event is held back",
         {"|S", "|S", "|", "+S|S"},
         {":", ":", ":", "S:"}},
        {"focus coming back many times while Alt+Enter stays held never switches again",
         {"+A+E|AE", "O|AE", "I|AE", "OI|AE", "O|AE", "IOI|AE", "|AE", "-E-A|", "+A+E|AE"},
         {"AE:T", ":", ":", ":", ":", ":", ":", ":", "AE:T"}},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh latches start with the focus returning, so even the first snapshot is filtered.
        // "+A|A" shows Alt at once because its press was seen, while "|S" without an event gives
        // ":".
        KeyLatches latches;
        ASSERT_EQ(c.passes.size(), c.expected.size());
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            EXPECT_EQ(runFocusPass(latches, c.passes[i]), c.expected[i])
                << "pass " << i << " \"" << c.passes[i] << "\"";
        }
    }
}

}  // namespace
