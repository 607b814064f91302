#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Xlib comes with it, after GoogleTest, whose identifiers its macros (None, Bool) would rename.
#include "window/x11/XErrorTrap.h"

// Real errors from a real server ($DISPLAY; the end-to-end suite runs these on its own): a
// request about a window that is gone, the fault the trap exists for. Each test installs a
// recording handler first, as a game does; an error that escapes the trap while Xlib's
// default handler is in place ends this process, which fails the run.
namespace tolvar {
namespace {

struct Reached {
    int handler;
    Display* display;
    int code;
};
std::vector<Reached> reached;  // the errors that reached the recording handlers, in order

template <int Handler>
int record(Display* d, XErrorEvent* event) {
    reached.push_back({Handler, d, event->error_code});
    return 0;
}
constexpr int kGame = 1;
constexpr int kLateGame = 2;

XErrorHandler currentHandler() {
    const XErrorHandler current = XSetErrorHandler(nullptr);
    XSetErrorHandler(current);
    return current;
}

class XErrorTrapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        a = XOpenDisplay(nullptr);
        b = XOpenDisplay(nullptr);
        ASSERT_NE(a, nullptr) << "no X server at $DISPLAY";
        ASSERT_NE(b, nullptr);
        // An id the server gave out and took back: no connection may use it any more.
        gone = XCreateSimpleWindow(a, DefaultRootWindow(a), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(a, gone);
        XSync(a, False);
        XSetErrorHandler(record<kGame>);
        reached.clear();
    }
    void TearDown() override {
        XSetErrorHandler(record<kGame>);
        if (a) {
            XCloseDisplay(a);
        }
        if (b) {
            XCloseDisplay(b);
        }
    }

    // Requests that fail on the server (asynchronously, but for the query) and one that
    // does not.
    void selectOnGone(Display* d) const { XSelectInput(d, gone, StructureNotifyMask); }
    void freeGonePixmap(Display* d) const { XFreePixmap(d, gone); }
    void queryGone(Display* d) const {
        XWindowAttributes attributes;
        EXPECT_EQ(XGetWindowAttributes(d, gone, &attributes), 0);
    }
    static void harmless(Display* d) { XNoOp(d); }

    Display* a = nullptr;
    Display* b = nullptr;
    ::Window gone = 0;
};

TEST_F(XErrorTrapTest, ReportsTheFirstErrorOfItsRequestsAndKeepsThemFromTheGame) {
    struct Row {
        std::string label;
        std::function<void(Display*)> requests;
        int want;
    };
    const std::vector<Row> rows = {
        {"nothing", [](Display*) {}, Success},
        {"a request that succeeds", harmless, Success},
        {"select input on a window that is gone", [this](Display* d) { selectOnGone(d); },
         BadWindow},
        {"a query about it, answered with an error",
         [this](Display* d) {
             harmless(d);
             queryGone(d);
         },
         BadWindow},
        {"freeing a pixmap that is not", [this](Display* d) { freeGonePixmap(d); }, BadPixmap},
        {"two failures, the window first",
         [this](Display* d) {
             selectOnGone(d);
             freeGonePixmap(d);
         },
         BadWindow},
        {"two failures, the pixmap first",
         [this](Display* d) {
             freeGonePixmap(d);
             harmless(d);
             selectOnGone(d);
         },
         BadPixmap},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        reached.clear();
        EXPECT_EQ(trapXErrors(a, [&] { row.requests(a); }), row.want);
        EXPECT_TRUE(reached.empty()) << reached.size() << " error(s) reached the game's handler";
        EXPECT_EQ(currentHandler(), record<kGame>);
    }
}

TEST_F(XErrorTrapTest, PutsBackWhateverHandlerWasInPlace) {
    struct Row {
        std::string label;
        XErrorHandler before;  // installed first; null for Xlib's default
        bool fails;
    };
    const std::vector<Row> rows = {
        {"the game's, no error", record<kGame>, false},
        {"the game's, an error", record<kGame>, true},
        {"another, an error", record<kLateGame>, true},
        // Left installed, ours would keep errors from the default handler after the call; an
        // error that escaped the call would end this process.
        {"Xlib's default, no error", nullptr, false},
        {"Xlib's default, an error", nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        XSetErrorHandler(row.before);
        const XErrorHandler before = currentHandler();
        const int error = trapXErrors(a, [&] {
            if (row.fails) {
                selectOnGone(a);
            }
        });
        EXPECT_EQ(error, row.fails ? BadWindow : Success);
        EXPECT_EQ(currentHandler(), before);
    }
    EXPECT_TRUE(reached.empty());
}

TEST_F(XErrorTrapTest, NothingStaysTrappedAfterTheCall) {
    trapXErrors(a, [this] { selectOnGone(a); });
    selectOnGone(a);
    XSync(a, False);
    ASSERT_EQ(reached.size(), 1U);
    EXPECT_EQ(reached[0].handler, kGame);
    EXPECT_EQ(reached[0].display, a);
    EXPECT_EQ(reached[0].code, BadWindow);
}

// The fault this trap replaced: a game installs its handler after the shell's first trap, and
// a later trap must still keep its errors from that handler, and leave it in place.
TEST_F(XErrorTrapTest, AHandlerInstalledBetweenTwoCallsIsKeptOutOfTheSecond) {
    EXPECT_EQ(trapXErrors(a, [this] { harmless(a); }), Success);
    XSetErrorHandler(record<kLateGame>);
    EXPECT_EQ(trapXErrors(b, [this] { selectOnGone(b); }), BadWindow);
    EXPECT_TRUE(reached.empty());
    EXPECT_EQ(currentHandler(), record<kLateGame>);
}

TEST_F(XErrorTrapTest, ErrorsOnAnotherConnectionGoOnToTheHandlerInPlace) {
    const int error = trapXErrors(a, [this] {
        selectOnGone(b);
        XSync(b, False);
    });
    EXPECT_EQ(error, Success);
    ASSERT_EQ(reached.size(), 1U);
    EXPECT_EQ(reached[0].handler, kGame);
    EXPECT_EQ(reached[0].display, b);
    EXPECT_EQ(reached[0].code, BadWindow);
}

TEST_F(XErrorTrapTest, NestedCallsEachReportTheirOwnConnectionsErrors) {
    int inner = -1;
    int sameConnection = -1;
    const int outer = trapXErrors(a, [&] {
        inner = trapXErrors(b, [this] {
            freeGonePixmap(b);
            // The outer call's connection: its error is the outer call's.
            freeGonePixmap(a);
            XSync(a, False);
        });
        sameConnection = trapXErrors(a, [this] { queryGone(a); });
        // Still trapped once the inner calls are over.
        selectOnGone(a);
        // Trapped by no call: on to the game's handler, not back into ours.
        selectOnGone(b);
        XSync(b, False);
    });
    EXPECT_EQ(inner, BadPixmap);
    EXPECT_EQ(sameConnection, BadWindow);
    EXPECT_EQ(outer, BadPixmap);
    ASSERT_EQ(reached.size(), 1U);
    EXPECT_EQ(reached[0].display, b);
    EXPECT_EQ(reached[0].handler, kGame);
    EXPECT_EQ(currentHandler(), record<kGame>);
}

}  // namespace
}  // namespace tolvar
