/*
 * Runs writeAll against a scripted write instead of a real descriptor. Each table row gives a Fake
 * its steps, call() hands them out one per call and gathers the bytes it accepts, and the test
 * then compares the returned count, the gathered text and the number of calls. Together these show
 * a byte lost, sent twice or tried again after a final failure.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/LogWrite.h"

namespace tolvar {
namespace {

// What each call of the fake write does: write up to `take` bytes, or fail with `error`.
struct Step {
    long take;
    int error;
};

struct Fake {
    std::vector<Step> steps;
    std::string written;
    std::size_t calls = 0;

    WriteCall call() {
        return [this](const char* data, std::size_t size, int& error) -> long {
            // Past the end of the script each call fails with EIO and is still counted, so asking
            // too often shows in calls instead of reading beyond the vector.
            const Step step = calls < steps.size() ? steps[calls] : Step{-1, EIO};
            ++calls;
            if (step.take < 0) {
                error = step.error;
                return -1;
            }
            const std::size_t n = std::min(size, static_cast<std::size_t>(step.take));
            written.append(data, n);
            error = 0;
            return static_cast<long>(n);
        };
    }
};

TEST(WriteAll, GoesOnAfterPartialAndInterruptedWritesAndStopsAtAnyOtherFailure) {
    const std::string line = "> + TolvarGame ! \n";  // 18 bytes
    // The {100, 0} left behind a final failure would take all the rest, so a loop that wrongly
    // went on would change both counts. With a full disk, 7 bytes go out, ENOSPC ends it at the
    // second call, and the result is 7.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::size_t written;
        std::size_t calls;
    } table[] = {
        {"one write", {{100, 0}}, 18, 1},
        {"partial writes", {{5, 0}, {5, 0}, {100, 0}}, 18, 3},
        {"interrupted, then whole", {{-1, EINTR}, {-1, EINTR}, {100, 0}}, 18, 3},
        {"partial, interrupted, rest", {{10, 0}, {-1, EINTR}, {100, 0}}, 18, 3},
        {"reader gone", {{-1, EPIPE}, {100, 0}}, 0, 1},
        {"disk full after a part", {{7, 0}, {-1, ENOSPC}, {100, 0}}, 7, 2},
        {"descriptor closed", {{-1, EBADF}}, 0, 1},
        {"made non-blocking, pipe full", {{-1, EAGAIN}, {100, 0}}, 0, 1},
        {"nothing taken", {{0, 0}, {100, 0}}, 0, 1},
    };
    for (const auto& row : table) {
        Fake fake;
        fake.steps = row.steps;
        EXPECT_EQ(writeAll(line.data(), line.size(), fake.call()), row.written) << row.what;
        EXPECT_EQ(fake.written, line.substr(0, row.written)) << row.what;
        EXPECT_EQ(fake.calls, row.calls) << row.what;
    }
}

}  // namespace
}  // namespace tolvar
