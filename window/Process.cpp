#include "window/Process.h"

#include <atomic>

namespace tolvar {

namespace {
// Set from a signal handler or another thread, read once a pass.
std::atomic<bool> endAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler may only set a lock-free flag");
}  // namespace

void requestEnd() { endAsked.store(true); }

bool endRequested() { return endAsked.load(); }

}  // namespace tolvar
