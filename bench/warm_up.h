// Shared by every program the benchmark times, so that each timed run starts alike.
#pragma once

namespace tolvar::bench {

// Untimed frames of a program's own loop, without rests, before each timed run: the glyphs, the
// driver's buffers and the desktop's events from another program's window are taken in first.
constexpr int kWarmUpFrames = 20;

}  // namespace tolvar::bench
