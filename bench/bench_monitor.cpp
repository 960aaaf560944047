// The lock-status monitor's memory over a day of passes: the window open,
// shown and drawn, one controller on the line in memory (the line's clock
// driven, so the passes cost no line time) passing two cards through its
// two locks in turn. The resident size after 1,000 passes and after
// 10,000 is reported; their difference must stay within 1 MB.
//
//   cmake -S . -B build -DDOOR_BUILD_BENCH=ON && ninja -C build bench_monitor
//   ./build/bench/bench_monitor

#include "BenchSupport.h"

#include "doorsim/MemoryLine.h"
#include "records/FrmssjsN.h"
#include "session/Session.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int kFirst = 1000;
constexpr int kAll = 10000;
constexpr double kGoalKb = 1024;

double residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

void BM_MonitorMemoryOverPasses(benchmark::State& state)
{
    BenchHome home;
    generateInEngine({{1, QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) SELECT 1, '木', '铁' FROM n")},
                      {2, QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务) "
                                         "SELECT printf('%06d', i), '住户' || i, '一号楼', '保安' FROM n")},
                      {2, QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号) SELECT 1, printf('%06d', i), printf('%010d', i) FROM n")}});
    Simulator sim;
    MemoryLine line(sim, home.path(), 1);
    Controller& controller = sim.addController(1);
    Session::PortNo = 1;
    Session::CommSettings = QStringLiteral("9600,n,8,1");
    Session::InBufSize = 2048;
    Session::OutBufSize = 512;
    // A box would stop the run: any is a failure.
    struct : Prompter {
        QStringList shown;
        Answer show(QWidget*, const Message& m) override
        {
            shown << m.text;
            return Answer::Ok;
        }
    } prompts;
    Prompter::install(&prompts);
    FrmssjsN window;
    Prompter::install(nullptr);
    if (!prompts.shown.isEmpty()) {
        state.SkipWithError(qPrintable(prompts.shown.join(QLatin1Char(' '))));
        return;
    }
    window.show();
    double afterFirst = 0;
    double afterAll = 0;
    for (auto _ : state) {
        for (int i = 1; i <= kAll; ++i) {
            controller.pass(QStringLiteral("%1").arg(i % 2 + 1, 10, 10, QLatin1Char('0')), i % 4 + 1);
            if (!line.clock().advanceUntil([&] { return controller.passes.isEmpty(); }, 10s)) {
                state.SkipWithError("a pass was never taken");
                return;
            }
            QApplication::processEvents();
            // The simulator's log of frames and its stored records are no part of
            // the monitor.
            sim.clearFrames();
            controller.records.clear();
            if (i == kFirst)
                afterFirst = residentKb();
        }
        afterAll = residentKb();
    }
    state.counters["rss_1000_kb"] = afterFirst;
    state.counters["rss_10000_kb"] = afterAll;
    state.counters["growth_kb"] = afterAll - afterFirst;
    state.counters["goal_kb"] = kGoalKb;
    if (afterAll - afterFirst > kGoalKb)
        state.SkipWithError(qPrintable(QStringLiteral("the monitor's memory grew by %1 kB from pass %2 to pass %3")
                                           .arg(afterAll - afterFirst).arg(kFirst).arg(kAll)));
}
BENCHMARK(BM_MonitorMemoryOverPasses)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
