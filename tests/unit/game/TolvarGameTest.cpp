#include <gtest/gtest.h>
#include <tolvar/app/Play.h>
#include <tolvar/game/TolvarGame.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tolvar {
namespace {

// A game whose hooks follow a script: on pass `failUpdateAt` update fails, on pass
// `failDrawAt` draw fails, update sets quit on pass `quitAt` and quitWithError on pass `failedAt`
// (0: never). It records the
// hooks in the order run called them.
class ScriptedGame : public TolvarGame {
  public:
    int failUpdateAt = 0;
    int failDrawAt = 0;
    int quitAt = 0;
    int failedAt = 0;
    std::string calls;

    int update() override {
        ++pass;
        calls += "u";
        // A loop that would not end is cut short, so the case fails instead of hanging.
        if (pass == quitAt || pass == 8) {
            quit = true;
        }
        if (pass == failedAt) {
            quitWithError = true;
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
        int failedAt;
        int status;  // 0, or 1 for non-zero
        std::string calls;
    };
    const std::vector<Case> cases = {
        {"quit set in update: that pass still draws", 0, 0, 3, 0, 0, "ududud"},
        {"update fails: no draw for that pass", 2, 0, 5, 0, 1, "udu"},
        {"draw fails: no further pass", 0, 2, 5, 0, 1, "udud"},
        {"draw fails in the pass that quits", 0, 3, 3, 0, 1, "ududud"},
        {"update fails in the pass that quits", 3, 0, 3, 0, 1, "ududu"},
        {"quitWithError set in update: that pass still draws, then an error", 0, 0, 0, 2, 1,
         "udud"},
        {"quitWithError wins over quit in the same pass", 0, 0, 2, 2, 1, "udud"},
    };
    for (const Case& c : cases) {
        ScriptedGame game;
        game.failUpdateAt = c.failUpdateAt;
        game.failDrawAt = c.failDrawAt;
        game.quitAt = c.quitAt;
        game.failedAt = c.failedAt;
        const int status = game.run();
        EXPECT_EQ(status != 0 ? 1 : 0, c.status) << c.what;
        EXPECT_EQ(game.calls, c.calls) << c.what;
    }
}

TEST(ClampedPassSeconds, KeepsAPassBetweenZeroAndAQuarterSecond) {
    const std::pair<double, double> cases[] = {
        {0.0, 0.0},     {1.0 / 60, 1.0 / 60}, {0.1, 0.1},  {0.25, 0.25},
        {0.2501, 0.25}, {5.0, 0.25},          {1e9, 0.25}, {-0.001, 0.0},
    };
    for (const auto& [measured, counted] : cases) {
        EXPECT_DOUBLE_EQ(clampedPassSeconds(measured), counted) << measured << " s";
    }
    EXPECT_DOUBLE_EQ(TolvarGame::kMaxPassSeconds, 0.25);
}

// A game that stalls in its second pass: the third pass is told at most the clamp, while the
// time since run began counts the whole stall.
class StallingGame : public TolvarGame {
  public:
    std::vector<double> pass;
    std::vector<double> total;

    int update() override {
        pass.push_back(passSeconds());
        total.push_back(runSeconds());
        if (pass.size() == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        quit = pass.size() == 3;
        return 0;
    }
};

TEST(TolvarGameRun, ClampsTheClockAfterAStallButNotTheRunTime) {
    StallingGame game;
    ASSERT_EQ(game.run(), 0);
    ASSERT_EQ(game.pass.size(), 3u);
    EXPECT_EQ(game.pass[0], 0.0) << "the first pass follows none";
    EXPECT_EQ(game.total[0], 0.0);
    EXPECT_GE(game.pass[1], 0.0);
    EXPECT_LT(game.pass[1], TolvarGame::kMaxPassSeconds);
    EXPECT_EQ(game.pass[2], TolvarGame::kMaxPassSeconds) << "the stall is clamped";
    EXPECT_GE(game.total[2], 0.4) << "the run time is not";
}

// A game whose init and update follow a script, recording every hook it is given and its own
// end into a journal that outlives it.
std::string journal;

class LifeGame : public TolvarGame {
  public:
    static int failInit;    // 1: init fails
    static int failUpdate;  // 1: the first update fails; else it quits

    ~LifeGame() override { journal += "~"; }
    int init() override {
        journal += "i";
        return failInit;
    }
    int update() override {
        journal += "u";
        quit = true;
        return failUpdate;
    }
    int draw() override {
        journal += "d";
        return 0;
    }
    int done() override {
        journal += "o";
        return 0;
    }
};
int LifeGame::failInit = 0;
int LifeGame::failUpdate = 0;

TEST(Play, RunsTheLifecycleAndReturnsTheStatus) {
    struct Case {
        const char* what;
        int failInit;
        int failUpdate;
        int status;
        std::string journal;
        std::string log;  // after the base's own lines
    };
    const Case cases[] = {
        {"a normal end", 0, 0, 0, "iudo~", ""},
        {"init fails: no loop, no done", 1, 0, 1, "i~", ""},
        {"the loop fails: done skipped", 0, 1, 1, "iu~",
         "> > Error in Update TolvarGame ! \n> > Error in Loop TolvarGame ! \n"},
    };
    for (const Case& c : cases) {
        LifeGame::failInit = c.failInit;
        LifeGame::failUpdate = c.failUpdate;
        journal.clear();
        testing::internal::CaptureStdout();
        const int status = play<LifeGame>();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(journal, c.journal) << c.what << ": the game is gone before play returns";
        EXPECT_EQ(out, "> + TolvarGame ! \n" + c.log + "> - TolvarGame ! \n") << c.what;
    }
}

}  // namespace
}  // namespace tolvar
