// A derived game as strict about X errors as Xlib's own default handler: its handler ends the
// process on the first X error on any connection, with status 97 and a line naming the error,
// so any error the shell's own requests cause and fail to keep to themselves ends the run.
// The handler goes in before anything else; with STRICT_X_ERRORS_AT=init it goes in after the
// shell's init instead, in front of whatever the shell installed. Otherwise the game is the
// test scene, run as the shell's main runs it.
#include <X11/Xlib.h>
#include <tolvar/app/Play.h>
#include <tolvar/game/Game.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStrictStatus = 97;

int endOnAnyError(Display* /*display*/, XErrorEvent* event) {
    std::fprintf(stderr, "STRICT X ERROR: error %d, request %d.%d, resource 0x%lx\n",
                 event->error_code, event->request_code, event->minor_code, event->resourceid);
    std::fflush(stderr);
    std::_Exit(kStrictStatus);
}

bool installAtInit() {
    const char* at = std::getenv("STRICT_X_ERRORS_AT");
    return at && std::strcmp(at, "init") == 0;
}

class StrictXErrors : public tolvar::Game {
  public:
    int init() override {
        const int result = Game::init();
        if (result == 0 && installAtInit()) {
            XSetErrorHandler(endOnAnyError);
        }
        return result;
    }
};

}  // namespace

int main() {
    if (!installAtInit()) {
        XSetErrorHandler(endOnAnyError);
    }
    return tolvar::play<StrictXErrors>();
}
