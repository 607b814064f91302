#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "window/x11/XErrorTrap.h"

// The handler is only ever given connections to compare, never to use, so no X server is
// needed: stand-in connections are distinct addresses, and errors are delivered by calling
// whatever handler Xlib holds, as Xlib would.
namespace tolvar {
namespace {

std::vector<Display*> reached;  // the connections whose errors reached the recording handler

int recordError(Display* d, XErrorEvent* /*event*/) {
    reached.push_back(d);
    return 0;
}

int otherHandler(Display* /*d*/, XErrorEvent* /*event*/) { return 0; }

XErrorHandler currentHandler() {
    const XErrorHandler current = XSetErrorHandler(nullptr);
    XSetErrorHandler(current);
    return current;
}

class XErrorTrapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reached.clear();
        XSetErrorHandler(recordError);
    }

    Display* connection(int i) { return reinterpret_cast<Display*>(&stands[i]); }

    // Delivers one error on each connection; true where it reached the handler from before.
    std::vector<bool> deliver(const std::vector<int>& on) {
        std::vector<bool> out;
        for (int i : on) {
            reached.clear();
            XErrorEvent event{};
            event.display = connection(i);
            currentHandler()(connection(i), &event);
            out.push_back(!reached.empty());
        }
        return out;
    }

    char stands[4]{};
};

TEST_F(XErrorTrapTest, QuietsEveryTrappedConnectionAndOnlyThose) {
    auto a = std::make_unique<XErrorTrap>(connection(0));
    auto b = std::make_unique<XErrorTrap>(connection(1));
    EXPECT_EQ(deliver({0, 1, 2}), (std::vector<bool>{false, false, true}));

    // The first trap goes: its connection is heard again, the second's stays quiet.
    a.reset();
    EXPECT_EQ(deliver({0, 1, 2}), (std::vector<bool>{true, false, true}));

    b.reset();
    EXPECT_EQ(currentHandler(), recordError);
    EXPECT_EQ(deliver({0, 1}), (std::vector<bool>{true, true}));
}

TEST_F(XErrorTrapTest, TwoTrapsOnOneConnectionKeepItQuietUntilBothGo) {
    auto a = std::make_unique<XErrorTrap>(connection(0));
    auto b = std::make_unique<XErrorTrap>(connection(0));
    a.reset();
    EXPECT_EQ(deliver({0}), (std::vector<bool>{false}));
    b.reset();
    EXPECT_EQ(deliver({0}), (std::vector<bool>{true}));
}

TEST_F(XErrorTrapTest, ATrapMadeAfterTheOthersWentQuietsItsConnection) {
    // A game that closes its window and opens another.
    std::make_unique<XErrorTrap>(connection(0)).reset();
    XErrorTrap again(connection(1));
    EXPECT_EQ(deliver({1, 2}), (std::vector<bool>{false, true}));
}

TEST_F(XErrorTrapTest, LeavesAHandlerInstalledSinceInPlace) {
    auto a = std::make_unique<XErrorTrap>(connection(0));
    XSetErrorHandler(otherHandler);
    a.reset();
    EXPECT_EQ(currentHandler(), otherHandler);
}

// A handler installed after a trap that hands errors on to the one before it (the trap's),
// as a well-behaved library does; the trap goes, and a new one is made in front of it.
XErrorHandler beforeChained = nullptr;
int chainedCalls = 0;

int chained(Display* d, XErrorEvent* event) {
    ++chainedCalls;
    return beforeChained(d, event);
}

TEST_F(XErrorTrapTest, ATrapInFrontOfAHandlerThatHandsOnToItPassesEachErrorOnOnce) {
    auto a = std::make_unique<XErrorTrap>(connection(0));
    beforeChained = XSetErrorHandler(chained);
    a.reset();
    XErrorTrap b(connection(1));
    chainedCalls = 0;
    EXPECT_EQ(deliver({1}), (std::vector<bool>{false}));
    EXPECT_EQ(chainedCalls, 0);
    // Through the trap's handler, the newer one and the trap's again, to the first handler.
    EXPECT_EQ(deliver({2}), (std::vector<bool>{true}));
    EXPECT_EQ(chainedCalls, 1);
    EXPECT_EQ(reached.size(), 1U);
}

}  // namespace
}  // namespace tolvar
