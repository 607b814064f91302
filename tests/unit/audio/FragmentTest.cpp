/*
 * Checks how one audio fragment is planned as spans of frames copied from a piece plus silence,
 * with no sound device involved. A table fixes the plan for single calls around the piece's end,
 * for pieces shorter than a fragment and for empty ones. A second test feeds each plan's next back
 * in as the following position and checks the frame order of the whole run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/Fragment.h"

using namespace tolvar;

namespace {

// Everything is counted in frames; the second half is the expected plan. With total 1000, position
// 900 and frames 256, a single play copies 100 and leaves 156 silent, while a loop copies 100,
// then 156 from frame 0, so its next is 156.
struct Case {
    const char* name;
    std::size_t total, position, frames;
    bool loop;
    std::vector<FrameSpan> copies;
    std::size_t silence, next;
    bool ended;
};

TEST(PlanFragment, CopiesWrapsAndEndsAsTheTableSays) {
    const std::vector<Case> cases = {
        {"inside the piece", 1000, 100, 256, false, {{100, 256}}, 0, 356, false},
        {"inside, looping", 1000, 100, 256, true, {{100, 256}}, 0, 356, false},
        {"from the start", 1000, 0, 256, false, {{0, 256}}, 0, 256, false},
        {"the last frames, once: the rest silent",
         1000,
         900,
         256,
         false,
         {{900, 100}},
         156,
         1000,
         true},
        {"the last frames, looping: the start follows",
         1000,
         900,
         256,
         true,
         {{900, 100}, {0, 156}},
         0,
         156,
         false},
        {"ends exactly on the fragment, once", 1000, 744, 256, false, {{744, 256}}, 0, 1000, true},
        {"ends exactly on the fragment, looping: next from 0",
         1000,
         744,
         256,
         true,
         {{744, 256}},
         0,
         0,
         false},
        {"a piece shorter than a fragment, looping: as often as it takes",
         100,
         50,
         256,
         true,
         {{50, 50}, {0, 100}, {0, 100}, {0, 6}},
         0,
         6,
         false},
        {"a piece shorter than a fragment, once", 100, 0, 256, false, {{0, 100}}, 156, 100, true},
        {"at the end already, once: all silence", 1000, 1000, 256, false, {}, 256, 1000, true},
        {"past the end counts as the end, once", 1000, 5000, 256, false, {}, 256, 1000, true},
        {"at the end already, looping: from the start",
         1000,
         1000,
         256,
         true,
         {{0, 256}},
         0,
         256,
         false},
        {"an empty piece, looping: silence, no endless loop", 0, 0, 256, true, {}, 256, 0, true},
        {"an empty piece, once", 0, 0, 256, false, {}, 256, 0, true},
        {"a one-frame piece, looping", 1, 0, 3, true, {{0, 1}, {0, 1}, {0, 1}}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FragmentPlan p = planFragment(c.total, c.position, c.frames, c.loop);
        EXPECT_EQ(p.copies, c.copies);
        EXPECT_EQ(p.silence, c.silence);
        EXPECT_EQ(p.next, c.next);
        EXPECT_EQ(p.ended, c.ended);
        // Whatever the case, the fragment is filled exactly.
        std::size_t filled = p.silence;
        for (const FrameSpan& s : p.copies) {
            filled += s.count;
            EXPECT_LE(s.from + s.count, c.total);
        }
        EXPECT_EQ(filled, c.frames);
    }
}

// Fragment after fragment, a looping piece comes out whole and in order, the wrap included.
TEST(PlanFragment, ConsecutiveFragmentsPlayThePieceInOrder) {
    const std::size_t total = 1000;
    std::size_t position = 0;
    std::vector<std::size_t> played;
    // Ten fragments of 300 make three whole passes. The fourth starts at 900, takes 100 frames,
    // then 200 from the start, and so leaves position at 200.
    for (int i = 0; i < 10; ++i) {
        const FragmentPlan p = planFragment(total, position, 300, true);
        for (const FrameSpan& s : p.copies) {
            for (std::size_t f = s.from; f < s.from + s.count; ++f) {
                played.push_back(f);
            }
        }
        position = p.next;
    }
    // The loop below checks only the frames it finds, so a run that came out short has to fail
    // here.
    ASSERT_EQ(played.size(), 3000u);
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(played[i], i % total) << "frame " << i;
    }
}

}  // namespace
