// The benchmark's driver: the shell's loop (shell_loop.cpp) against the least any program
// presenting the same frame must do (baseline_loop.cpp) and the same frame drawn by SDL2
// (sdl_frame.cpp), unpaced, alternating, at every presentation size; and the start-up to the
// first frame. The paced comparison with raylib and SFML is bench/paced.py's.
//
// Run from a directory holding config.ini and the font it names. Speeds are only
// compared with each other inside one run; the absolute figures are context.

#include <allegro5/allegro.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tolvar/window/Layout.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baseline_loop.h"
#include "bench_clock.h"
#include "sdl_child.h"
#include "shell_loop.h"
#include "warm_up.h"

using namespace tolvar;
using namespace tolvar::bench;

namespace {

// The defaults stand for any flag not given. main tests the mode fields in a fixed order (version,
// run, first frame, bare first frame, profile), so when several are set the first tested wins;
// pause is looked at later, inside the loop over the sizes.
struct Options {
    // Short runs, many of them: neighbouring runs see the same load from the rest of
    // the machine, so the ratio of each pair is far steadier than either speed.
    double seconds = 0.05;  // length of one timed run of one loop
    int rounds = 31;        // shell/baseline pairs per size
    int startups = 5;       // child processes timed to their first frame
    // Set by --first-frame, which usage() leaves out, as it does --bare-first-frame: these are the
    // modes this program gives to the copies of itself that timeOneStartup spawns.
    bool firstFrameChild = false;
    bool runUntilEnded = false;
    bool version = false;
    bool bareFirstFrameChild = false;
    std::vector<std::string> bareArgs;  // W H zoom font size, for the bare child
    std::string sdl;                    // the SDL2 program drawing the same frame, if any
    std::string profile;                // "shell" or "baseline": run only that loop, for callgrind
    int profileFrames = 200;
    bool pause = false;  // stop after each size's first settled frame, for a screenshot
};

void usage() {
    std::fprintf(stderr,
                 "usage: tolvar_bench [--seconds S] [--rounds N] [--startups N] [--sdl PROGRAM]\n"
                 "       tolvar_bench --profile shell|baseline [--frames N]\n"
                 "       tolvar_bench --run | --version\n"
                 "       tolvar_bench --pause\n"
                 "  runs in a directory with config.ini and its font, on an X display with\n"
                 "  a window manager; prints a Markdown table of frames per second.\n"
                 "  --sdl adds the same frame drawn by that SDL2 program (bench/sdl_frame.cpp).\n"
                 "  --profile runs only one loop at the configured size, for a profiler\n"
                 "  (callgrind: --toggle-collect='*profiledLoop*').\n"
                 "  --run runs the shell as a player does until the process is ended.\n"
                 "  --pause measures nothing: at each size it draws a settled frame, prints\n"
                 "  'ready <size>' and waits for a line on standard input.\n");
}

// Returns false for an unknown flag, for a flag whose value is missing (it falls through to the
// last branch) and for a value out of range. atoi and atof turn text that is no number into 0,
// which the range checks at the end refuse for --seconds, --rounds and --frames.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--first-frame") {
            o.firstFrameChild = true;
        } else if (a == "--run") {
            o.runUntilEnded = true;
        } else if (a == "--version") {
            // The flag needs five arguments after it. With the flag at index i they are i + 1 to i
            // + 5, so the half-open range ends at i + 6, and adding 5 to i leaves the loop's own
            // step to reach the next flag.
            o.version = true;
        } else if (a == "--bare-first-frame" && i + 5 < argc) {
            o.bareFirstFrameChild = true;
            o.bareArgs.assign(argv + i + 1, argv + i + 6);
            i += 5;
        } else if (a == "--sdl" && hasValue) {
            o.sdl = argv[++i];
        } else if (a == "--seconds" && hasValue) {
            o.seconds = std::atof(argv[++i]);
        } else if (a == "--rounds" && hasValue) {
            o.rounds = std::atoi(argv[++i]);
        } else if (a == "--startups" && hasValue) {
            o.startups = std::atoi(argv[++i]);
        } else if (a == "--profile" && hasValue) {
            o.profile = argv[++i];
        } else if (a == "--pause") {
            o.pause = true;
        } else if (a == "--frames" && hasValue) {
            o.profileFrames = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    const bool profileOk = o.profile.empty() || o.profile == "shell" || o.profile == "baseline";
    // Zero start-ups is a valid choice: main's start-up loop then does nothing and the report
    // drops its start-up lines. Zero rounds is refused, since the medians need at least one pair.
    return o.seconds > 0.0 && o.rounds >= 1 && o.startups >= 0 && o.profileFrames >= 1 && profileOk;
}

// Kept out of line so a profiler can count exactly the frames of one loop.
__attribute__((noinline)) int profiledLoop(BenchGame& game, bool shell, int frames) {
    if (shell) {
        return game.runFrames(frames);
    }
    runBaseline(game.win(), frames);
    // The baseline reports no status, so it counts as a success here.
    return 0;
}

// Profile mode: one loop only, at the size config.ini gives, after a warm-up.
int profileOneLoop(const Options& o) {
    BenchGame game;
    if (game.init() != 0) {
        game.done();
        return 1;
    }
    const bool shell = o.profile == "shell";
    int status = game.runFrames(10);
    runBaseline(game.win(), 10);
    if (status == 0) {
        status = profiledLoop(game, shell, o.profileFrames);
    }
    game.done();
    return status == 0 ? 0 : 1;
}

// One child's figures. cpuSeconds keeps its 0 when the child prints no CPU figure, so code that
// divides by it has to guard against zero.
struct Startup {
    double seconds = 0.0;
    double cpuSeconds = 0.0;  // the child's own CPU time, all its threads, to the first frame
    long peakKiB = 0;
};

// Spawns this program with the child mode's arguments; the clock starts just before the spawn.
bool timeOneStartup(const std::vector<std::string>& childArgs, Startup& out) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's writing end as its standard output and then closes both original
    // descriptors. The order matters: the writing end has to be duplicated before it is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // The link is resolved in the child before it becomes the new program, so it names this same
    // executable whatever the working directory or the name it was started by.
    char exe[] = "/proc/self/exe";
    std::vector<char*> args{exe};
    // posix_spawn takes pointers to mutable characters, hence the copy. The pointers gathered
    // below lead into these strings, so the vector must not grow or change until the spawn has
    // returned.
    std::vector<std::string> owned = childArgs;
    for (std::string& a : owned) {
        // cppcheck-suppress useStlAlgorithm
        args.push_back(a.data());
    }
    // The argument array has to end with a null pointer.
    args.push_back(nullptr);
    // Flushed before the clock is read, so writing out pending text is not counted in the child's
    // start-up.
    std::fflush(stdout);
    const long long started = monotonicNs();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own copy of the writing end. While it stays open the read loop
    // below never sees the end of the output, even after the child has gone.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string output;
    char chunk[4096];
    // Reads to the end of the output before waiting for the child. Waiting first could hang for
    // good: a child that fills the pipe blocks in its write and never exits. An interrupted read
    // is tried again; any other error ends the loop as the end of output does.
    for (;;) {
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got > 0) {
            output.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage child{};
    // wait4 rather than waitpid, because it also gives the resource usage of this one child. A
    // child ended by a signal or with a non-zero status counts as a failure, and what it printed
    // is passed on as the explanation.
    if (wait4(pid, &status, 0, &child) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "start-up child failed; its output:\n%s", output.c_str());
        return false;
    }
    const std::size_t at = output.find("first-frame-ns ");
    if (at == std::string::npos) {
        return false;
    }
    // 15 is the length of the marker "first-frame-ns ", so the conversion starts at its first
    // digit. With a start at 1000000000 and a frame presented at 1250000000, the result is 0.25 s.
    const long long presented = std::atoll(output.c_str() + at + 15);
    out.seconds = static_cast<double>(presented - started) * 1e-9;
    // The search starts at the first marker, so text printed earlier cannot match. The 8 below is
    // the length of " cpu-ns " with both its spaces. This field may be absent without failing the
    // start.
    const std::size_t cpuAt = output.find(" cpu-ns ", at);
    if (cpuAt != std::string::npos) {
        out.cpuSeconds = static_cast<double>(std::atoll(output.c_str() + cpuAt + 8)) * 1e-9;
    }
    // The peak over the child's whole life, its shutdown included; Linux gives ru_maxrss in KiB.
    out.peakKiB = child.ru_maxrss;
    return true;
}

// One row of the report. zoom counts when fullscreen is false and monitor when it is true; main
// sets the other one to 0.
struct Case {
    std::string name;
    bool fullscreen;
    int zoom;     // windowed cases
    int monitor;  // full-screen cases
};

// What one size yielded. The vectors grow together by one entry per round, so the same index in
// each means the same round; the SDL2 ones stay empty when no SDL2 program was given.
struct Result {
    Case c;
    bool measured = false;
    std::string skipped;  // why, when not measured
    int displayW = 0;
    int displayH = 0;
    int scale = 0;
    int framesPerRun = 0;
    std::vector<double> shellFps;
    std::vector<double> baseFps;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::vector<double> sdlFps;     // the SDL2 program's runs, in the same rounds
    std::vector<double> sdlRatios;  // shell / SDL2 by the wall clock, per round
    std::vector<double> sdlCpuRatios;
};

// Runs passes of the game until the display has the wanted size for a few
// passes in a row: the window manager applies resizes and full-screen later.
bool settle(BenchGame& game, int w, int h) {
    ALLEGRO_DISPLAY* display = game.win().getDisplay();
    const long long start = monotonicNs();
    int steady = 0;
    while (secondsSince(start) < 10.0) {
        if (game.runFrames(1) != 0) {
            return false;
        }
        const bool there =
            al_get_display_width(display) == w && al_get_display_height(display) == h;
        // A single pass at another size starts the count again, so a size that shows briefly on
        // the way to the final one is not accepted. Twenty passes with 2 ms rests between them
        // make at least about 38 ms of steady size.
        steady = there ? steady + 1 : 0;
        if (steady >= 20) {
            return true;
        }
        al_rest(0.002);
    }
    return false;
}

// Asks for a place just inside the monitor's top left corner, then runs passes until the window
// itself reports that monitor, since the move may take effect later or not at all. Ten seconds is
// the limit here too.
bool moveToMonitor(BenchGame& game, int monitor) {
    MonitorRect rect{};
    if (!al_get_monitor_info(monitor, &rect)) {
        return false;
    }
    al_set_window_position(game.win().getDisplay(), rect.x1 + 40, rect.y1 + 40);
    const long long start = monotonicNs();
    while (secondsSince(start) < 10.0) {
        if (game.runFrames(1) != 0) {
            return false;
        }
        if (game.win().currentMonitor() == monitor) {
            return true;
        }
        al_rest(0.002);
    }
    return false;
}

// Sets the window to the case's mode and size, in the ways a player would reach it.
bool enter(BenchGame& game, const Case& c, Result& r) {
    Window& w = game.win();
    const int sw = w.getScreenW();
    const int sh = w.getScreenH();
    if (!c.fullscreen) {
        w.setZoom(c.zoom);
        r.displayW = sw * c.zoom;
        r.displayH = sh * c.zoom;
        r.scale = c.zoom;
        return settle(game, r.displayW, r.displayH);
    }
    // The move comes before the switch to full-screen, and the last line of this function checks
    // that the window did go full-screen on the monitor asked for; otherwise the row would carry
    // another monitor's figures.
    if (!moveToMonitor(game, c.monitor)) {
        return false;
    }
    w.toggleFullscreen();
    MonitorRect rect{};
    al_get_monitor_info(c.monitor, &rect);
    // The monitor's x2 and y2 lie one past its last pixel, so the plain differences are its width
    // and height.
    const FullscreenLayout l = fittedLayout(rect.x2 - rect.x1, rect.y2 - rect.y1, sw, sh);
    r.displayW = l.monitorW;
    r.displayH = l.monitorH;
    r.scale = l.scale;
    return w.getMonitor() == c.monitor && settle(game, r.displayW, r.displayH);
}

// Undoes enter for a full-screen case and waits until the window is back at its zoomed size. A
// windowed case needs no undoing, as the next enter sets its own zoom or goes full-screen.
bool leave(BenchGame& game, const Case& c) {
    Window& w = game.win();
    if (!c.fullscreen) {
        return true;
    }
    w.toggleFullscreen();
    return settle(game, w.getScreenW() * w.getZoom(), w.getScreenH() * w.getZoom());
}

// The warm-up before every timed run, as every program has: the desktop's events from the SDL2
// window hidden over this one are taken in before the clock starts, not timed as this loop's.
Speed timeLoop(BenchGame& game, bool shell, int n) {
    if (shell) {
        if (game.runFrames(kWarmUpFrames) != 0) {
            return {};
        }
    } else {
        runBaseline(game.win(), kWarmUpFrames);
    }
    const long long wall = monotonicNs();
    const long long cpu = processCpuNs();
    if (shell) {
        if (game.runFrames(n) != 0) {
            return {};
        }
    } else {
        runBaseline(game.win(), n);
    }
    // The CPU clock is read before the division takes the wall time. The lower bound in the next
    // line keeps a run too short for the CPU clock to register from dividing by zero.
    const double cpuSeconds = static_cast<double>(processCpuNs() - cpu) * 1e-9;
    return {n / secondsSince(wall), n / std::max(cpuSeconds, 1e-9)};
}

// A benchmark driver, read top to bottom; splitting it would only scatter the steps.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
bool measure(BenchGame& game, const Options& o, Result& r, SdlChild* sdl) {
    // Warm both paths up (glyph cache, driver buffers) and size the runs.
    int n = 4;
    double fps = 0.0;
    for (;;) {
        timeLoop(game, false, n);
        const Speed s = timeLoop(game, true, n);
        if (s.wallFps < 0.0) {
            return false;
        }
        fps = s.wallFps;
        // Doubles the run until it lasts a tenth of a second, which makes the estimated speed
        // steady enough to size the real runs. At a steady 1000 frames per second, n goes 4, 8,
        // 16, 32, 64, 128 and stops there at 0.128 s; the bound of 1 << 20 ends the search
        // whatever the speed.
        if (n / fps >= 0.1 || n >= 1 << 20) {
            break;
        }
        n *= 2;
    }
    // The shell's speed sets the count, and all the programs then draw that same number of frames,
    // so a faster one has a shorter run. 1000 frames per second at the default 0.05 s give 50
    // frames; a very slow display still gets 3.
    r.framesPerRun = std::max(3, static_cast<int>(std::lround(fps * o.seconds)));
    if (sdl && sdl->run(r.framesPerRun).wallFps < 0.0) {  // its warm-up
        return false;
    }
    for (int round = 0; round < o.rounds; ++round) {
        // Alternate which loop goes first, so a drift in machine load hits both alike; the
        // SDL2 program goes first, between or last in turn.
        const bool shellFirst = round % 2 == 0;
        // The remainders by 2 and by 3 together run through all six orders in six rounds. Round 0
        // goes SDL2, shell, baseline; round 1 baseline, SDL2, shell; round 2 shell, baseline,
        // SDL2; round 3 SDL2, baseline, shell.
        const int sdlAt = round % 3;
        Speed other;
        if (sdl && sdlAt == 0) {
            other = sdl->run(r.framesPerRun);
        }
        const Speed first = timeLoop(game, shellFirst, r.framesPerRun);
        if (sdl && sdlAt == 1) {
            other = sdl->run(r.framesPerRun);
        }
        const Speed second = timeLoop(game, !shellFirst, r.framesPerRun);
        if (sdl && sdlAt == 2) {
            other = sdl->run(r.framesPerRun);
        }
        // Puts the names back on the two runs, which were taken in an order that changes with the
        // round.
        const Speed& shell = shellFirst ? first : second;
        const Speed& base = shellFirst ? second : first;
        if (shell.wallFps < 0.0 || (sdl && other.wallFps < 0.0)) {
            return false;
        }
        if (sdl) {
            r.sdlFps.push_back(other.wallFps);
            r.sdlRatios.push_back(shell.wallFps / other.wallFps);
            r.sdlCpuRatios.push_back(shell.cpuFps / other.cpuFps);
        }
        r.shellFps.push_back(shell.wallFps);
        r.baseFps.push_back(base.wallFps);
        // The ratio is taken within the round, from runs made next to each other, and the report
        // takes the median of these ratios. That is not the same as dividing the two median
        // speeds, so the table's columns need not divide out exactly.
        r.ratios.push_back(shell.wallFps / base.wallFps);
        r.cpuRatios.push_back(shell.cpuFps / base.cpuFps);
        // Every round's figures, for the record the report keeps.
        std::printf("raw;%s;%d;%.2f;%.2f;%.2f;%.2f;%.2f;%.2f\n", r.c.name.c_str(), round,
                    shell.wallFps, base.wallFps, sdl ? other.wallFps : 0.0, shell.cpuFps,
                    base.cpuFps, sdl ? other.cpuFps : 0.0);
    }
    r.measured = true;
    return true;
}

// Formats the median of a list, or a dash for an empty one, which is how the SDL2 columns look
// without an SDL2 program. The format must take exactly one double.
std::string figure(const std::vector<double>& v, const char* format) {
    if (v.empty()) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, median(v));
    return text;
}

void printReport(const std::vector<Result>& results, const std::vector<Startup>& startups,
                 const std::vector<Startup>& bareStartups, long peakKiB, const Options& o) {
    std::printf(
        "\n| Size | Display | Scale | Shell fps | Baseline fps | Shell / baseline | "
        "Middle half | CPU-time ratio | SDL2 fps | Shell / SDL2 | Middle half | CPU-time ratio "
        "|\n");
    std::printf("|---|---|---:|---:|---:|---:|---|---:|---:|---:|---|---:|\n");
    for (const Result& r : results) {
        if (!r.measured) {
            std::printf("| %s | - | - | - | - | - | not measured: %s | - | - | - | - | - |\n",
                        r.c.name.c_str(), r.skipped.c_str());
            continue;
        }
        // Each quantile goes to figure as a list of one, just to be formatted. The test for an
        // empty list comes first, since without SDL2 runs there is no distribution to take
        // quantiles from.
        const std::string sdlSpread = r.sdlRatios.empty()
                                          ? "-"
                                          : figure({quantile(r.sdlRatios, 0.25)}, "%.3f") + " - " +
                                                figure({quantile(r.sdlRatios, 0.75)}, "%.3f");
        std::printf(
            "| %s | %dx%d | %d | %.0f | %.0f | %.3f | %.3f - %.3f | %.3f | %s | %s | %s | %s |\n",
            r.c.name.c_str(), r.displayW, r.displayH, r.scale, median(r.shellFps),
            median(r.baseFps), median(r.ratios), quantile(r.ratios, 0.25), quantile(r.ratios, 0.75),
            median(r.cpuRatios), figure(r.sdlFps, "%.0f").c_str(),
            figure(r.sdlRatios, "%.3f").c_str(), sdlSpread.c_str(),
            figure(r.sdlCpuRatios, "%.3f").c_str());
    }
    std::printf(
        "\n- Medians of %d alternating pairs of runs per size, each run about %.0f ms of "
        "one loop.\n"
        "- Shell / baseline: the ratio of frames per second by the wall clock; middle "
        "half: its 25th to 75th percentile.\n"
        "- CPU-time ratio: the same ratio by the CPU time of this process's threads, "
        "the renderer's included (steadier on a busy machine; leaves out the X "
        "server's share).\n"
        "- Baseline: clear the buffer, copy it to the window as the shell does (a framebuffer "
        "blit, else a scaled copy without blending; bars cleared full-screen), flip.\n"
        "- SDL2: the same frame drawn by an SDL2 + SDL2_ttf program (OpenGL renderer, each line "
        "kept in a texture and rendered again only when its text changes), run in the same "
        "rounds; its window is shown only while it runs. Its CPU-time ratio compares the two "
        "processes' CPU time per frame.\n"
        "- Every timed run starts after %d untimed frames of its own loop; no program asks for "
        "vsync.\n",
        o.rounds, o.seconds * 1e3, kWarmUpFrames);
    if (!startups.empty()) {
        std::vector<double> secs;
        long childPeak = 0;
        for (const Startup& s : startups) {
            secs.push_back(s.seconds);
            // Memory is reported as the largest peak of all the starts, unlike the times, which
            // are given as a median.
            childPeak = std::max(childPeak, s.peakKiB);
        }
        const auto [lo, hi] = std::minmax_element(secs.begin(), secs.end());
        std::printf(
            "- Start-up to first presented frame: %.0f ms (median of %zu starts, "
            "%.0f - %.0f ms).\n",
            median(secs) * 1e3, secs.size(), *lo * 1e3, *hi * 1e3);
        std::printf("- Peak resident memory of a start with one frame: %.1f MiB.\n",
                    static_cast<double>(childPeak) / 1024.0);
        // The pairs are matched by index, so the comparison is printed only when both lists have
        // the same length. As with the frame loops, the ratio is taken pair by pair before the
        // median.
        if (bareStartups.size() == startups.size()) {
            std::vector<double> bare;
            std::vector<double> ratios;
            std::vector<double> cpuRatios;
            for (std::size_t i = 0; i < startups.size(); ++i) {
                bare.push_back(bareStartups[i].seconds);
                ratios.push_back(startups[i].seconds / bareStartups[i].seconds);
                // The bound covers a child that reported no CPU time, whose figure is still 0.
                cpuRatios.push_back(startups[i].cpuSeconds /
                                    std::max(bareStartups[i].cpuSeconds, 1e-9));
            }
            std::printf(
                "- First frame against a bare program showing the same frame on the same "
                "library: %.0f ms / %.0f ms, shell / bare %.3f (median of %zu alternating "
                "pairs, %.3f - %.3f); by the starting process's own CPU time, %.3f.\n",
                median(secs) * 1e3, median(bare) * 1e3, median(ratios), ratios.size(),
                quantile(ratios, 0.25), quantile(ratios, 0.75), median(cpuRatios));
        }
    }
    std::printf("- Peak resident memory of the benchmark process (every size): %.1f MiB.\n",
                static_cast<double>(peakKiB) / 1024.0);
    for (const Result& r : results) {
        if (r.measured) {
            std::printf("csv;%s;%d;%d;%d;%.2f;%.2f;%.4f;%.4f;%.2f;%.4f\n", r.c.name.c_str(),
                        r.displayW, r.displayH, r.scale, median(r.shellFps), median(r.baseFps),
                        median(r.ratios), median(r.cpuRatios), median(r.sdlFps),
                        median(r.sdlRatios));
        }
    }
}

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int main(int argc, char** argv) {
    // Exit status 2 means a wrong command line and 1 a step that failed. The modes that do one
    // thing return before any window for the benchmark itself is made.
    Options o;
    if (!parseOptions(argc, argv, o)) {
        usage();
        return 2;
    }
    if (o.version) {
        const uint32_t v = al_get_allegro_version();
        std::printf("Allegro %u.%u.%u\n", v >> 24, (v >> 16) & 255, (v >> 8) & 255);
        return 0;
    }
    if (o.runUntilEnded) {
        return runShellUntilEnded();
    }
    if (o.firstFrameChild) {
        return firstFrameChild();
    }
    if (o.bareFirstFrameChild) {
        return bareFirstFrameChild(o.bareArgs);
    }
    if (!o.profile.empty()) {
        return profileOneLoop(o);
    }

    std::vector<Result> results;
    std::vector<std::string> bareArgs;
    {
        // The game lives in a block of its own, so it is gone before the start-ups are timed. The
        // results and the bare program's arguments are declared outside because they are needed
        // after it.
        BenchGame game;
        if (game.init() != 0) {
            game.done();
            return 1;
        }
        const std::string screenW = std::to_string(game.win().getScreenW());
        const std::string screenH = std::to_string(game.win().getScreenH());
        const std::string font = game.setting("Style", "mainFont");
        const std::string fontSize = game.setting("Style", "sizeFont");
        // The order after the flag is the one parseOptions stores: width, height, zoom, font,
        // size. The values come from the running game's settings, so the bare child is given the
        // same ones.
        bareArgs = {"--bare-first-frame",           screenW, screenH,
                    game.setting("Screen", "zoom"), font,    fontSize};
        std::vector<Case> cases;
        for (int z = 1; z <= 4; ++z) {
            cases.push_back({"windowed zoom " + std::to_string(z), false, z, 0});
        }
        for (int m = 0; m < 2; ++m) {
            cases.push_back({"full-screen, monitor " + std::to_string(m), true, 0, m});
        }
        bool ok = true;
        for (const Case& c : cases) {
            Result r;
            r.c = c;
            // A monitor that is not there is no failure: its row says why it was not measured and
            // the loop goes on. The other branches clear ok on failure, which ends the loop and
            // the program without a report.
            if (c.fullscreen && c.monitor >= al_get_num_video_adapters()) {
                r.skipped = "the X server has no monitor " + std::to_string(c.monitor);
            } else if (!enter(game, c, r)) {
                std::fprintf(stderr, "%s: the display did not reach %dx%d\n", c.name.c_str(),
                             r.displayW, r.displayH);
                ok = false;
            } else if (o.pause) {
                std::printf("ready %s\n", c.name.c_str());
                // Flushed at once, so a script reading this through a pipe sees the line while the
                // window still shows the frame. The end of standard input, unlike a line, ends the
                // whole run as a failure.
                std::fflush(stdout);
                char line[64];
                ok = std::fgets(line, sizeof line, stdin) != nullptr && leave(game, c);
            } else {
                SdlChild sdl;
                // Started after the game has reached its size, and anew for each case, because the
                // SDL2 program takes its mode and its zoom or monitor on the command line. Without
                // --sdl nothing is started and measure gets a null pointer.
                const bool sdlOk =
                    o.sdl.empty() || sdl.start({o.sdl, screenW, screenH, font, fontSize,
                                                c.fullscreen ? "fullscreen" : "windowed",
                                                std::to_string(c.fullscreen ? c.monitor : c.zoom)});
                if (!sdlOk) {
                    std::fprintf(stderr, "%s: the SDL2 program did not start\n", c.name.c_str());
                    ok = false;
                } else if (!measure(game, o, r, o.sdl.empty() ? nullptr : &sdl) ||
                           !leave(game, c)) {
                    std::fprintf(stderr, "%s: the frame loop failed\n", c.name.c_str());
                    ok = false;
                }
            }
            results.push_back(r);
            if (!ok) {
                break;
            }
        }
        game.done();
        if (!ok) {
            return 1;
        }
    }
    if (o.pause) {
        return 0;
    }

    // After the frame loops, with no window of this process left; the shell and the bare
    // program start in turn, each first in every other pair.
    std::vector<Startup> startups;
    std::vector<Startup> bareStartups;
    for (int i = 0; i < o.startups; ++i) {
        Startup shell;
        Startup bare;
        const bool shellFirst = i % 2 == 0;
        // The && stops at the first start that fails, so a pair is stored whole or not at all and
        // the two lists keep matching by index. A failure here also ends the program before the
        // report; the raw lines printed during the rounds are all that remains.
        const bool timed =
            shellFirst ? timeOneStartup({"--first-frame"}, shell) && timeOneStartup(bareArgs, bare)
                       : timeOneStartup(bareArgs, bare) && timeOneStartup({"--first-frame"}, shell);
        if (!timed) {
            std::fprintf(stderr, "could not time a start-up\n");
            return 1;
        }
        startups.push_back(shell);
        bareStartups.push_back(bare);
    }

    rusage self{};
    // Covers this process alone, not the children it spawned. The peak never falls, so reading it
    // once at the end takes in all the sizes.
    getrusage(RUSAGE_SELF, &self);
    printReport(results, startups, bareStartups, self.ru_maxrss, o);
    return 0;
}
