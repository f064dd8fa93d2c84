// Runs every benchmark, then prints each program figure against its floor.
// Ratios use the fastest repetition of each: the least that the machine let
// each side cost in this run.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/quiet.h"

namespace {

struct Pair {
    const char *what;
    const char *program;
    const char *floor;
    double target;
    int units = 1; // program's work per iteration, in floor iterations
};

const Pair Pairs[] = {
    {"preview redraw", "BM_PreviewRedraw", "BM_PreviewRedrawFloor", 1.3},
    // Against the redraw without the code: what the code adds.
    {"preview redraw with QR code", "BM_PreviewRedrawQr", "BM_PreviewRedraw", 1.1},
    {"keystroke to new picture", "BM_Keystroke", "BM_KeystrokeFloor", 1.2},
    {"printed page, 1200 dpi PDF", "BM_PrintedPage", "BM_PrintedPageFloor", 1.3},
    {"start-up, fresh process", "BM_StartUp", "BM_StartUpFloor", 1.3},
    {"journal load, 1000 entries", "BM_JournalLoad", "BM_JournalLoadFloor", 2.0},
    {"journal write, 1000 entries", "BM_JournalWrite", "BM_JournalWriteFloor", 1.5},
    {"batch page, 1000 at 600 dpi", "BM_Batch", "BM_BatchFloor", 1.2, 1000},
    // The BIK directory's checks with 1 400 entries: beside the same checks
    // without one, and as a share of the keystroke that runs them.
    {"checks with a BIK directory", "BM_BikCheck", "BM_BikCheckFloor", 2.0},
    {"the same, share of a keystroke", "BM_BikCheck", "BM_Keystroke", 0.2},
    {"BIK directory load, 1400 entries", "BM_BikLoad", "BM_BikLoadFloor", 3.0},
};

constexpr double FrameSeconds = 1.0 / 60;

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> best;    // seconds per iteration
    std::map<std::string, double> bestCpu; // this process's CPU seconds per iteration
    bool failed = false;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred) {
                failed = true;
                continue;
            }
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            const double s = r.real_accumulated_time / double(r.iterations);
            const std::string name = r.run_name.function_name;
            const auto it = best.find(name);
            if (it == best.end() || s < it->second)
                best[name] = s;
            const double cpu = r.cpu_accumulated_time / double(r.iterations);
            const auto c = bestCpu.find(name);
            if (c == bestCpu.end() || cpu < c->second)
                bestCpu[name] = cpu;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string Ms(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
    return buf;
}

void PrintRatios(const Collector &c)
{
    // The wall clock swings on a shared machine; CPU time beside it steadies
    // the reading (a fresh process's start-up is not in this process's CPU time).
    std::printf("\n%-30s %14s %14s %8s %8s %8s\n", "what", "program", "floor", "ratio", "cpu", "target");
    for (const Pair &p : Pairs) {
        const auto a = c.best.find(p.program);
        const auto b = c.best.find(p.floor);
        if (a == c.best.end() || b == c.best.end() || b->second <= 0) {
            std::printf("%-30s %14s\n", p.what, "not run");
            continue;
        }
        const double program = a->second / p.units;
        const double ratio = program / b->second;
        const double floorCpu = c.bestCpu.at(p.floor);
        const double cpuRatio = floorCpu > 0 ? c.bestCpu.at(p.program) / p.units / floorCpu : 0;
        std::printf("%-30s %14s %14s %7.2fx %7.2fx %7.1fx  %s\n", p.what, Ms(program).c_str(),
                    Ms(b->second).c_str(), ratio, cpuRatio, p.target, ratio <= p.target ? "ok" : "MISSED");
    }
    const auto warm = c.best.find("BM_StartUpWarm");
    const auto warmFloor = c.best.find("BM_StartUpWarmFloor");
    if (warm != c.best.end() && warmFloor != c.best.end() && warmFloor->second > 0)
        std::printf("%-30s %14s %14s %7.2fx %8s  (no target)\n", "windows made again, warm",
                    Ms(warm->second).c_str(), Ms(warmFloor->second).c_str(), warm->second / warmFloor->second,
                    "-");
    const auto redraw = c.best.find("BM_PreviewRedraw");
    if (redraw != c.best.end())
        std::printf("\npreview redraw: %s, %.1f%% of a 60 Hz frame (16.7 ms)\n", Ms(redraw->second).c_str(),
                    100 * redraw->second / FrameSeconds);
    const auto qrNew = c.best.find("BM_PreviewRedrawQrNewText");
    if (qrNew != c.best.end())
        std::printf("preview redraw, QR code encoded anew: %s, %.1f%% of a 60 Hz frame\n",
                    Ms(qrNew->second).c_str(), 100 * qrNew->second / FrameSeconds);
    const auto key = c.best.find("BM_Keystroke");
    if (key != c.best.end())
        std::printf("keystroke to new picture: %s, %.1f%% of a 60 Hz frame\n", Ms(key->second).c_str(),
                    100 * key->second / FrameSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QuietOffscreenWarnings();
    QApplication app(argc, argv);
    // A scratch working directory: the windows load and the benchmarks write
    // journal files there, never next to a real journal.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path())) {
        std::fprintf(stderr, "no scratch directory\n");
        return 1;
    }

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    PrintRatios(collector);
    std::fflush(stdout);
    if (collector.failed) {
        std::fprintf(stderr, "some benchmarks failed\n");
        return 1;
    }
    return 0;
}
