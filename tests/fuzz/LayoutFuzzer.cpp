// Arbitrary presentations and display points through logicalPixelAt: logical screens the
// shell accepts, windowed at any zoom or full-screen on monitors of any size (the layout
// computed as the window computes it), and points anywhere in the int range, as a mouse
// position may be. The answer must be the logical pixel whose drawn square holds the display
// pixel's centre, and none exactly when no square does; an overflow or other sanitizer
// report is a finding too.
#include <tolvar/window/Layout.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace tolvar;

namespace {

[[noreturn]] void fail(const char* what, long long a, long long b) {
    std::fprintf(stderr, "layout fuzzer: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    int next() {
        int v = 0;
        const std::size_t n = size < sizeof v ? size : sizeof v;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    // A value in [low, high].
    int within(int low, int high) {
        const auto span = static_cast<unsigned>(high - low) + 1U;
        return low + static_cast<int>(static_cast<unsigned>(next()) % span);
    }

  private:
    const std::uint8_t* data;
    std::size_t size;
};

// Floor of a / b for b > 0, in integers.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0 && a < 0) ? 1 : 0); }

// The square of the image that holds the centre of display pixel p along one axis, counted
// in half pixels so that every offset of the layout (a whole or half pixel) is exact: p's
// centre is at 2p + 1, square i spans [twiceOffset + 2 scale i, twiceOffset + 2 scale (i + 1)).
std::optional<long long> reference(long long p, long long twiceOffset, long long scale,
                                   long long size) {
    if (scale <= 0) {
        return std::nullopt;
    }
    const long long i = floorDiv(2 * p + 1 - twiceOffset, 2 * scale);
    if (i < 0 || i >= size) {
        return std::nullopt;
    }
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const bool fullscreen = (in.next() & 1) != 0;
    // The shell accepts any logical size of at least 1 whose display fits X11's limit.
    const int screenW = in.within(1, kMaxWindowSide);
    const int screenH = in.within(1, kMaxWindowSide);

    ImagePlacement image{screenW, screenH, 0, 0.0f, 0.0f};
    long long twiceX = 0;
    long long twiceY = 0;
    if (fullscreen) {
        MonitorRect monitor{};
        monitor.x1 = in.within(-kMaxWindowSide, kMaxWindowSide);
        monitor.y1 = in.within(-kMaxWindowSide, kMaxWindowSide);
        monitor.x2 = monitor.x1 + in.within(0, kMaxWindowSide);
        monitor.y2 = monitor.y1 + in.within(0, kMaxWindowSide);
        const FullscreenLayout l =
            fittedLayout(monitor.x2 - monitor.x1, monitor.y2 - monitor.y1, screenW, screenH);
        image = {screenW, screenH, l.scale, l.offsetX, l.offsetY};
        twiceX = (monitor.x2 - monitor.x1) - static_cast<long long>(screenW) * l.scale;
        twiceY = (monitor.y2 - monitor.y1) - static_cast<long long>(screenH) * l.scale;
    } else {
        const int largest = kMaxWindowSide / (screenW > screenH ? screenW : screenH);
        image.scale = in.within(1, largest);
    }

    // Mostly near the image, where the squares' edges are; now and then anywhere at all.
    const bool anywhere = (in.next() & 7) == 0;
    const auto point = [&](float offset, int length) {
        if (anywhere) {
            return in.next();
        }
        const int reach = (length + 3) * (image.scale + 1);
        return static_cast<int>(offset) + in.within(-reach, reach);
    };
    const int x = point(image.offsetX, screenW);
    const int y = point(image.offsetY, screenH);
    const std::optional<LogicalPoint> got = logicalPixelAt(image, x, y);
    const std::optional<long long> wantX = reference(x, twiceX, image.scale, screenW);
    const std::optional<long long> wantY = reference(y, twiceY, image.scale, screenH);
    if (got.has_value() != (wantX.has_value() && wantY.has_value())) {
        fail(got ? "a pixel off the image was answered" : "a pixel of the image was missed", x, y);
    }
    if (got && (got->x != *wantX || got->y != *wantY)) {
        fail("the wrong logical pixel was answered", x, y);
    }
    return 0;
}
