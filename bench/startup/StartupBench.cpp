// The program's start, offscreen, from the moment its process is started to the first frame it
// renders (the start-up screen, which the window shows from its first frame), and its peak memory,
// against a bare Qt Quick window (Material style, one label; bench/startup/BareWindow.cpp) built in
// the same tree.
//
// Each run starts one process with folders of its own (home, settings, data, cache), reads its
// error output until the scene graph's "Frame rendered" line, lets it run for the settle time
// (the start-up screen doing its work, as a user would see it) and ends it. Three kinds of start,
// interleaved in a rotating order so no kind always meets a warmer machine:
//   - first:  the program with empty folders, as after installing (no compiled views cached);
//   - later:  the program with empty data and settings, but its cache kept from the run before;
//   - bare:   the bare window.
// Per start: the wall time to the first frame; the CPU time all its threads had by then (on a
// busy machine the wall time also holds the time other processes had the cores); the peak resident
// memory at the first frame and over its whole run.
//
//   bench/run.sh startup [--runs N] [--settle MS] [--compare PROGRAM]
// --compare adds a fourth kind, another build of the program (e.g. one kept from before a change),
// started as the first kind is.
// Figures go to stdout.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTimeRatioTarget = 1.3;
constexpr double kMemoryAboveTargetMb = 40.0;
const std::string kFrameLine = "Frame rendered";

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The CPU time of every thread of the process so far, in ms (each task's schedstat starts with its
// run time in ns).
double cpuMsOf(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    std::error_code error;
    for (const auto &task : fs::directory_iterator(dir, error)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    return ns / 1e6;
}

// The peak resident memory of the process so far (VmHWM), in MB.
double peakMbOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

struct Start {
    double frameMs = 0; // process start to the first frame's line
    double cpuMs = 0;   // CPU time of all its threads at that line
    double frameMb = 0; // peak resident memory at that line
    double peakMb = 0;  // peak resident memory over the whole run
};

// Starts program with the given environment, waits for its first frame and the settle time, ends
// it and reports what it measured.
Start runOnce(const std::string &program, const std::vector<std::string> &env, int settleMs) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(program.c_str()), nullptr};
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const Clock::time_point started = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }

    Start start;
    std::optional<Clock::time_point> frameAt;
    std::string pending, output;
    bool open = true;
    while (open) {
        const Clock::time_point now = Clock::now();
        int timeout = 20000 - int(msBetween(started, now));
        if (frameAt) timeout = settleMs - int(msBetween(*frameAt, now));
        if (timeout <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
            break;
        }
        if (frameAt) continue; // later output is only drained
        pending.append(buffer, std::size_t(n));
        if (pending.find(kFrameLine) != std::string::npos) {
            frameAt = Clock::now();
            start.frameMs = msBetween(started, *frameAt);
            start.cpuMs = cpuMsOf(pid);
            start.frameMb = peakMbOf(pid);
        } else if (output.size() < 4000) {
            output += pending;
            pending.clear();
        }
    }
    const bool framed = frameAt.has_value();
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    close(pipeFds[0]);
    if (!framed) throw std::runtime_error(program + " showed no frame; its output:\n" + output + pending);
    start.peakMb = double(usage.ru_maxrss) / 1024.0;
    return start;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    if (p == 0.5) return values[(values.size() - 1) / 2];
    const std::size_t at = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1);
    return values[at];
}

struct Series {
    const char *what;
    std::vector<Start> starts;
    std::vector<double> column(double Start::*field) const {
        std::vector<double> values;
        for (const Start &s : starts)
            values.push_back(s.*field);
        return values;
    }
    double median(double Start::*field) const { return percentile(column(field), 0.5); }
};

// The bench's own environment with the folders replaced by those of one run.
std::vector<std::string> environmentFor(const fs::path &home, const fs::path &cache) {
    std::vector<std::string> env;
    const char *const replaced[] = {
        "HOME=",         "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",   "XDG_CACHE_HOME=",   "XDG_STATE_HOME=",
        "ZUV_DATA_DIR=", "ZUV_SETTINGS=",    "QT_QPA_PLATFORM=", "QT_LOGGING_RULES=", "QSG_RENDER_LOOP="};
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [&](const char *name) { return entry.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    for (const char *folder : {"home", "config", "data", "state", "zuv"})
        fs::create_directories(home / folder);
    fs::create_directories(cache);
    env.push_back("HOME=" + (home / "home").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_STATE_HOME=" + (home / "state").string());
    env.push_back("XDG_CACHE_HOME=" + cache.string());
    env.push_back("ZUV_DATA_DIR=" + (home / "zuv").string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true");
    return env;
}

} // namespace

int main(int argc, char **argv) {
    int runs = 10, settleMs = 1500;
    std::string compare;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(3, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--settle") == 0) settleMs = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--compare") == 0) compare = fs::absolute(argv[i + 1]).string();
    }
    const char *tmp = std::getenv("TMPDIR");
    const fs::path scratch = fs::path(tmp && *tmp ? tmp : "/tmp") / ("zuv-startup-" + std::to_string(getpid()));
    try {
        Series first{"zuv1, first start (empty cache)", {}};
        Series later{"zuv1, later start (cache kept)", {}};
        Series bare{"bare window (Material, one label)", {}};
        Series other{"--compare, first start", {}};
        const int kinds = compare.empty() ? 3 : 4;
        const fs::path keptCache = scratch / "kept-cache";
        int folder = 0;
        auto run = [&](Series &series, const std::string &program, bool keepCache, bool keep) {
            const fs::path home = scratch / std::to_string(++folder);
            const Start s = runOnce(program, environmentFor(home, keepCache ? keptCache : home / "cache"), settleMs);
            fs::remove_all(home);
            if (keep) series.starts.push_back(s);
        };
        // The kept cache is filled once before the first measured later start.
        run(later, ZUV_PROGRAM, true, false);
        for (int i = -2; i < runs; ++i) {
            const bool keep = i >= 0;
            const int turn = (i + 2) % kinds;
            for (int k = 0; k < kinds; ++k) {
                switch ((turn + k) % kinds) {
                case 0: run(first, ZUV_PROGRAM, false, keep); break;
                case 1: run(later, ZUV_PROGRAM, true, keep); break;
                case 2: run(bare, ZUV_BARE_PROGRAM, false, keep); break;
                default: run(other, compare, false, keep); break;
                }
            }
        }
        fs::remove_all(scratch);

        const double bareMs = bare.median(&Start::frameMs), bareCpu = bare.median(&Start::cpuMs);
        const double bareFrameMb = bare.median(&Start::frameMb), barePeakMb = bare.median(&Start::peakMb);
        std::printf("\nProcess start to the first frame, offscreen, %d runs each (after 2 unmeasured), interleaved; "
                    "each run ends %d ms after its first frame:\n",
                    runs, settleMs);
        if (!compare.empty()) std::printf("--compare: %s\n", compare.c_str());
        std::printf("  %-36s %8s %8s %7s %7s | %8s %7s | %9s %9s %9s\n", "start", "median", "p90", "ratio", "p90 r.",
                    "CPU ms", "ratio", "MB frame", "MB peak", "+MB peak");
        for (const Series *series : {&first, &later, &bare, &other}) {
            if (series->starts.empty()) continue;
            const double median = series->median(&Start::frameMs);
            const double p90 = percentile(series->column(&Start::frameMs), 0.9);
            const double cpu = series->median(&Start::cpuMs);
            const double peak = series->median(&Start::peakMb);
            std::printf("  %-36s %8.1f %8.1f %6.2fx %6.2fx | %8.1f %6.2fx | %9.1f %9.1f %+9.1f\n", series->what, median,
                        p90, median / bareMs, p90 / percentile(bare.column(&Start::frameMs), 0.9), cpu, cpu / bareCpu,
                        series->median(&Start::frameMb), peak, peak - barePeakMb);
        }
        const double ratio = first.median(&Start::frameMs) / bareMs;
        const double above = first.median(&Start::peakMb) - barePeakMb;
        std::printf(
            "(ms: wall time, median and 90th percentile; ratio: against the bare window's; CPU ms: all threads' "
            "CPU time at the first frame, median; MB frame / MB peak: peak resident memory at the first "
            "frame / over the run, median; +MB peak: above the bare window's, %.1f MB at its first frame)\n",
            bareFrameMb);
        const bool timeMet = ratio <= kTimeRatioTarget, memoryMet = above <= kMemoryAboveTargetMb;
        std::printf("First start: %.2fx the bare window's time (target <= %.1fx: %s), %+.1f MB above its peak memory "
                    "(target <= +%.0f MB: %s).\n",
                    ratio, kTimeRatioTarget, timeMet ? "met" : "OVER", above, kMemoryAboveTargetMb,
                    memoryMet ? "met" : "OVER");
        return timeMet && memoryMet ? 0 : 1;
    } catch (const std::exception &e) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        std::printf("startup bench failed: %s\n", e.what());
        return 2;
    }
}
