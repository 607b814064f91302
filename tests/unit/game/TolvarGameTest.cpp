#include <gtest/gtest.h>
#include <tolvar/game/TolvarGame.h>

#include <string>
#include <vector>

namespace tolvar {
namespace {

// A game whose hooks follow a script: on pass `failUpdateAt` update fails, on pass
// `failDrawAt` draw fails, and update sets quit on pass `quitAt` (0: never). It records the
// hooks in the order run called them.
class ScriptedGame : public TolvarGame {
  public:
    int failUpdateAt = 0;
    int failDrawAt = 0;
    int quitAt = 0;
    std::string calls;

    int update() override {
        ++pass;
        calls += "u";
        if (pass == quitAt) {
            quit = true;
        }
        return pass == failUpdateAt ? 1 : 0;
    }
    int draw() override {
        calls += "d";
        return pass == failDrawAt ? 1 : 0;
    }

  private:
    int pass = 0;
};

TEST(TolvarGameRun, EndsOnQuitOrAtTheFirstFailingHook) {
    struct Case {
        const char* what;
        int failUpdateAt;
        int failDrawAt;
        int quitAt;
        int status;  // 0, or 1 for non-zero
        std::string calls;
    };
    const std::vector<Case> cases = {
        {"quit set in update: that pass still draws", 0, 0, 3, 0, "ududud"},
        {"update fails: no draw for that pass", 2, 0, 5, 1, "udu"},
        {"draw fails: no further pass", 0, 2, 5, 1, "udud"},
        {"draw fails in the pass that quits", 0, 3, 3, 1, "ududud"},
        {"update fails in the pass that quits", 3, 0, 3, 1, "ududu"},
    };
    for (const Case& c : cases) {
        ScriptedGame game;
        game.failUpdateAt = c.failUpdateAt;
        game.failDrawAt = c.failDrawAt;
        game.quitAt = c.quitAt;
        const int status = game.run();
        EXPECT_EQ(status != 0 ? 1 : 0, c.status) << c.what;
        EXPECT_EQ(game.calls, c.calls) << c.what;
    }
}

}  // namespace
}  // namespace tolvar
