// 打印报表 of 打卡数据查询 on a site's 2,000,000 door-open records, to PDF:
// how soon the operator hears from it (the question, or the progress
// window), how much memory it takes at most, and how long each step and
// the whole take. And the 10,000-row report's PDF against drawing each of
// its cells once (goal: at most 1.5 times as long).
//
//   cmake -S . -B build -DDOOR_BUILD_BENCH=ON && ninja -C build bench_prints
//   ./build/bench/bench_prints

#include "BenchSupport.h"

#include "db/NameKey.h"
#include "records/RecordQuery.h"
#include "reports/ReportTemplate.h"
#include "session/Session.h"
#include "ui/WorkProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 2000000;
constexpr int kPeople = 200000;
constexpr double kPdfGoal = 1.5;

class Home : public BenchHome {
public:
    Home()
    {
        generateInEngine({sitePeople(kPeople), sitePasses(kRecords, kPeople)});
        NameKey::fillAll(Database::shared());
    }
};

// Memory the process holds at most since the last reset, in MB.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The whole print as 打印报表 runs it, the preview's PDF button at its end.
void BM_Print2000000RecordsToPdf(benchmark::State& state)
{
    QTemporaryDir out;
    for (auto _ : state) {
        resetPeak();
        const ReportStaging report = RecordQuery::report(Session::db());
        const ReportSource source = RecordQuery::printed(Session::db(), RecordFilter{});
        QElapsedTimer clock;
        clock.start();
        // The progress window shows at the first report after its delay;
        // the question comes once the count is known.
        qint64 feedback = -1;
        const ReportProgress tell = [&](int) {
            if (feedback < 0 && clock.elapsed() >= WorkProgress::delayMs())
                feedback = clock.elapsed();
            return true;
        };
        const ReportOutcome counted = report.count(source, tell);
        if (feedback < 0)
            feedback = clock.elapsed();
        state.counters["count_ms"] = double(clock.elapsed());
        ReportStaging staging = report;
        const ReportOutcome staged = staging.stage(source, tell, counted.rows);
        state.counters["staged_ms"] = double(clock.elapsed());
        std::optional<ReportDocument> doc = report.document();
        if (!staged.ok() || staged.rows < kRecords / 2 || !doc || !doc->layOut(nullptr, tell)) {
            state.SkipWithError("the print failed");
            return;
        }
        state.counters["laid_out_ms"] = double(clock.elapsed());
        QString error;
        if (!doc->renderPdf(out.filePath(QStringLiteral("drda2.pdf")), &error, tell))
            state.SkipWithError(qPrintable(error));
        state.counters["first_feedback_ms"] = double(feedback);
        state.counters["total_ms"] = double(clock.elapsed());
        state.counters["peak_rss_mb"] = peakMb();
        state.counters["rows"] = double(staged.rows);
        state.counters["pages"] = doc->pageCount();
        report.discard();
    }
}
BENCHMARK(BM_Print2000000RecordsToPdf)->Unit(benchmark::kSecond)->Iterations(1);

// 10,000 records of one door, staged as the report prints them.
ReportStaging stageTenThousand()
{
    RecordFilter f;
    f.address = 7;
    f.order = 0;
    ReportStaging report = RecordQuery::report(Session::db());
    const ReportSource all = RecordQuery::printed(Session::db(), f);
    const ReportOutcome o = report.stage(all.select + QStringLiteral(" LIMIT 10000"), all.values);
    if (!o.ok() || o.rows != 10000)
        qFatal("staging failed: %s", qPrintable(o.message()));
    return report;
}

// Each one's mean over its iterations.
double pdfMs = 0, cellsMs = 0;

void BM_Pdf10000Records(benchmark::State& state)
{
    const ReportStaging report = stageTenThousand();
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        if (!report.renderPdf(out.filePath(QStringLiteral("drda2.pdf"))).ok())
            state.SkipWithError("the PDF was not written");
    }
    pdfMs = double(clock.elapsed()) / double(state.iterations());
    if (cellsMs > 0) {
        state.counters["times_cells_once"] = pdfMs / cellsMs;
        state.counters["goal"] = kPdfGoal;
    }
}

// The same rows' cells, each drawn once where the report puts it, on as
// many pages of the same size: what a PDF of them cannot do with less.
void BM_Draw10000RecordsCellsOnce(benchmark::State& state)
{
    const ReportStaging report = stageTenThousand();
    const TemplateLoad t = ReportTemplates::load(report.templateName());
    QList<QStringList> rows;
    QSqlQuery q(Session::db());
    q.exec(QStringLiteral("SELECT 姓名, 部门, 职务, 地址, 卡号, 日期, 时间, flag FROM dataPT ORDER BY rowid"));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 8; ++i)
            row << q.value(i).toString();
        rows << row;
    }
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        QPdfWriter pdf(out.filePath(QStringLiteral("cells.pdf")));
        pdf.setResolution(600);
        const ReportDocument doc(*t.report, {}, QDateTime());
        doc.setUpPage(&pdf);
        QPainter p(&pdf);
        QFont font;
        font.setPointSizeF(t.report->fontSize);
        p.setFont(font);
        const double line = QFontMetricsF(font, &pdf).height() * 1.55;
        const int perPage = int(pdf.height() / line) - 4;
        double total = 0;
        for (const ReportColumn& c : t.report->columns)
            total += c.width;
        for (int r = 0; r < rows.size(); ++r) {
            if (r > 0 && r % perPage == 0)
                pdf.newPage();
            double x = 0;
            for (int c = 0; c < 8; ++c) {
                p.drawText(QPointF(x, (r % perPage + 3) * line), rows.at(r).at(c));
                x += pdf.width() * t.report->columns.at(c).width / total;
            }
        }
        p.end();
    }
    cellsMs = double(clock.elapsed()) / double(state.iterations());
}
BENCHMARK(BM_Draw10000RecordsCellsOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pdf10000Records)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication, Home>(argc, argv);
}
