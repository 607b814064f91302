#pragma once

#include <cstddef>
#include <vector>

namespace tolvar {

// Which frames of a decoded piece of music go into the next fragment of a stream that the
// game's pass feeds (the browser's way, where Allegro's feeder thread cannot run).
struct FrameSpan {
    std::size_t from = 0;   // first frame of the piece
    std::size_t count = 0;  // frames copied from there
    bool operator==(const FrameSpan& o) const { return from == o.from && count == o.count; }
};

struct FragmentPlan {
    std::vector<FrameSpan> copies;  // in order, filling the fragment from its start
    std::size_t silence = 0;        // frames of silence after the copies
    std::size_t next = 0;           // where the next fragment starts in the piece
    bool ended = false;             // a piece played once has given its last frame
};

// A fragment of `frames` frames from `position` in a piece of `total` frames. Looping, the
// piece starts over at its end, as often as a fragment longer than the piece needs; played
// once, the rest is silence and ended is set. A position past the end counts as the end.
FragmentPlan planFragment(std::size_t total, std::size_t position, std::size_t frames, bool loop);

}  // namespace tolvar
