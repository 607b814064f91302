// A game as a game maker writes one: the native window system's headers first, then every public
// header of tolvar, with no access to the private ones (this target does not see the source
// root). Xlib declares `typedef XID Window`, which a global tolvar Window would clash with.
// GoogleTest comes first: Xlib's macros (None, Bool) break its headers, not tolvar's.
#include <gtest/gtest.h>

#if __has_include(<allegro5/allegro_x.h>)
#include <allegro5/allegro_x.h>
#endif
#if __has_include(<allegro5/allegro_windows.h>)
#include <allegro5/allegro_windows.h>
#endif

#include <tolvar/app/Exit.h>
#include <tolvar/app/Log.h>
#include <tolvar/app/Play.h>
#include <tolvar/audio/Audio.h>
#include <tolvar/audio/Music.h>
#include <tolvar/audio/Sound.h>
#include <tolvar/game/Game.h>
#include <tolvar/game/ShellGame.h>
#include <tolvar/game/TolvarGame.h>
#include <tolvar/window/Gamepad.h>
#include <tolvar/window/Input.h>
#include <tolvar/window/Layout.h>
#include <tolvar/window/ShellBindings.h>
#include <tolvar/window/Window.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// Counts the hooks the loop calls; ends itself after a set number of passes or fails one.
class CountingGame : public tolvar::TolvarGame {
  public:
    CountingGame(int passes_, int failAt_) : passes(passes_), failAt(failAt_) {}
    int update() override {
        calls.emplace_back("update");
        ++updates;
        if (updates == failAt) {
            return 1;
        }
        quit = updates >= passes;
        return 0;
    }
    int draw() override {
        calls.emplace_back("draw");
        return 0;
    }
    std::vector<std::string> calls;

  private:
    int passes;
    int failAt;
    int updates = 0;
};

// A derived game of the shell's own kind compiles against the public interface alone.
class SmallGame : public tolvar::ShellGame {
  public:
    int draw() override {
        const tolvar::Window& w = *window();
        return w.ready() ? 0 : 1;
    }
};

}  // namespace

TEST(PublicHeaders, LoopRunsUpdateThenDrawUntilQuit) {
    CountingGame game(2, 0);
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"update", "draw", "update", "draw"}));
}

TEST(PublicHeaders, FailedUpdateEndsTheLoopBeforeDraw) {
    CountingGame game(5, 2);
    EXPECT_NE(game.run(), 0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"update", "draw", "update"}));
}

TEST(PublicHeaders, LayoutTypesAreTolvars) {
    const tolvar::MonitorRect monitor{0, 0, 1920, 1080};
    const tolvar::FullscreenLayout l =
        tolvar::fittedLayout(monitor.x2 - monitor.x1, monitor.y2 - monitor.y1, 320, 240);
    EXPECT_EQ(l.scale, 4);
    static_assert(!std::is_abstract_v<tolvar::Window>);
    static_assert(std::is_base_of_v<tolvar::ShellGame, SmallGame>);
    static_assert(!std::is_base_of_v<tolvar::Game, SmallGame>);
}
