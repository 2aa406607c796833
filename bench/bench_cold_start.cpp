// Cold start of the host program, offscreen: from process start to the first frame
// shown, and the peak resident memory of the whole run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef KAVREL_MOBILE_PATH
#error "KAVREL_MOBILE_PATH must name the host program"
#endif

namespace {

struct RunResult {
    double firstFrameMs = -1;
    double peakRssMb = -1;
};

RunResult runOnce() {
    QTemporaryDir dir;
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const std::string key = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    const std::string support = dir.path().toStdString();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KAVREL_EXIT_AFTER_FIRST_FRAME", "1", 1);
        setenv("KAVREL_INSTANCE_KEY", key.c_str(), 1);
        setenv("KAVREL_APP_SUPPORT_DIR", support.c_str(), 1);
        execl(KAVREL_MOBILE_PATH, KAVREL_MOBILE_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    RunResult r;
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        if (r.firstFrameMs < 0 && out.find("first-frame-ms=") != std::string::npos) {
            r.firstFrameMs = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        }
    }
    close(pipefd[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return r;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) {
    double frames = 0, rss = 0;
    int runs = 0;
    for (auto _ : state) {
        const RunResult r = runOnce();
        if (r.firstFrameMs < 0) {
            state.SkipWithError("the host did not report a first frame");
            return;
        }
        state.SetIterationTime(r.firstFrameMs / 1000.0);
        frames += r.firstFrameMs;
        rss = std::max(rss, r.peakRssMb);
        ++runs;
    }
    state.counters["first_frame_ms"] = frames / runs;
    state.counters["peak_rss_mb"] = rss;
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
