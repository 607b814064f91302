#include "audio/Fragment.h"

#include <algorithm>

namespace tolvar {

FragmentPlan planFragment(std::size_t total, std::size_t position, std::size_t frames, bool loop) {
    FragmentPlan plan;
    std::size_t at = std::min(position, total);
    std::size_t left = frames;
    while (left > 0) {
        if (at == total) {
            // An empty piece loops into nothing: silence, or the loop would never end.
            if (!loop || total == 0) {
                plan.ended = true;
                break;
            }
            at = 0;
        }
        const std::size_t n = std::min(left, total - at);
        plan.copies.push_back({at, n});
        at += n;
        left -= n;
    }
    // Played once, the last frame given ends the piece even when it fills the fragment
    // exactly; looping, the next fragment starts over.
    if (at == total && (!loop || total == 0)) {
        plan.ended = true;
    } else if (at == total) {
        at = 0;
    }
    plan.silence = left;
    plan.next = at;
    return plan;
}

}  // namespace tolvar
