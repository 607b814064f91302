// A derived game that logs the input of every pass that had any: the key events in order (by
// the library's key code, the same on every platform, where key names are not), the text typed
// and the gamepads' button presses and releases. The shell's keys act as in every game
// (Escape quits, Alt+Enter and Alt+1..4 switch the display).
#include <allegro5/allegro.h>
#include <tolvar/app/Log.h>
#include <tolvar/app/Play.h>
#include <tolvar/game/ShellGame.h>
#include <tolvar/window/Input.h>

#include <cstdio>
#include <string>

namespace {

// Printable ASCII as it is, everything else as \xNN (UTF-8 bytes included).
std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

class InputLog : public tolvar::ShellGame {
    int update() override {
        ShellGame::update();
        const tolvar::Input& in = input();
        if (!in.keyEvents().empty()) {
            std::string line = "keys:";
            for (const tolvar::KeyEvent& k : in.keyEvents()) {
                line += std::string(" ") +
                        (k.repeat ? "r"
                         : k.down ? "+"
                                  : "-") +
                        std::to_string(k.key);
            }
            tolvar::log(line + "\n");
        }
        if (!in.characters().empty()) {
            tolvar::log("text: " + escaped(in.text()) + "\n");
        }
        for (int p = 0; p < in.gamepadCount(); ++p) {
            const tolvar::Gamepad& pad = in.gamepad(p);
            for (int b = 0; b < pad.buttonCount(); ++b) {
                if (pad.pressed(b)) {
                    tolvar::log("pad " + std::to_string(p) + " pressed " + std::to_string(b) +
                                "\n");
                }
                if (pad.released(b)) {
                    tolvar::log("pad " + std::to_string(p) + " released " + std::to_string(b) +
                                "\n");
                }
            }
        }
        return 0;
    }
    // A frame all of the colour the suite waits for (the test scene's outline).
    int draw() override {
        al_set_target_bitmap(window()->getBuffer());
        al_clear_to_color(al_map_rgb(200, 200, 100));
        window()->present();
        return 0;
    }
};

}  // namespace

int main() { return tolvar::play<InputLog>(); }
