// The first page of every order of every query window, with no filter,
// each filter alone, an empty range, a sparse one (tens of rows) and two
// filters together, on a site's years: 2,000,000 door-open records,
// 200,000 people with a card each, 200,000 removed cards and a year of
// attendance of 2,000 people; the opening of the query windows and the
// first page of their pick lists. Each figure stands beside its goal
// (goal_ms; a window's opening against 500 ms).
//
//   cmake -S . -B build -DDOOR_BUILD_BENCH=ON && ninja -C build bench_queries
//   ./build/bench/bench_queries

#include "BenchSupport.h"

#include "attendance/AttendanceGridModel.h"
#include "attendance/FrmMon.h"
#include "attendance/Frmkq.h"
#include "attendance/MonthlySheet.h"
#include "cards/IssuedCardQuery.h"
#include "cards/RemovedCardModel.h"
#include "db/BoundQuery.h"
#include "db/NameKey.h"
#include "db/QueryGridModel.h"
#include "people/Personnel.h"
#include "records/Frmque.h"
#include "records/RecordQuery.h"
#include "session/Session.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQueryModel>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kRecords = 2000000;
constexpr int kPeople = 200000;
constexpr int kDepartments = 40;
constexpr int kAttendancePeople = 2000;

class Home : public BenchHome {
public:
    Home()
    {
        generateInEngine({
            sitePeople(kPeople, kDepartments),
            {kPeople, QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号, ctrl_state1, ctrl_state2) "
                                     "SELECT i % 100, printf('%06d', i), printf('%010d', i), 0, 0 FROM n")},
            {kPeople,
             QStringLiteral("INSERT INTO dfaka (地址, 卡号, 物理卡号, 姓名, 部门, ctrl_state1, ctrl_state2, 日期) "
                            "SELECT i % 100, printf('%06d', i), printf('%010d', i), '住户' || i, "
                            "'阳光花园' || (i % %1 + 1) || '号楼', 0, 0, date('2020-01-01', '+' || (i % 1800) || ' days') FROM n")
                 .arg(kDepartments)},
            // A year of passes, each card about ten.
            sitePasses(kRecords, kPeople),
            // Thirty people of a small building, each with a card on door 8,
            // removed on one day of 2019, and a pass and an attendance row
            // on one day of December 2024.
            {30, QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务) SELECT printf('9%05d', i), '新住户' || i, "
                                "'阳光花园小楼', '职员' FROM n")},
            {30, QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号, ctrl_state1, ctrl_state2) "
                                "SELECT 8, printf('9%05d', i), printf('9%09d', i), 0, 0 FROM n")},
            {30, QStringLiteral("INSERT INTO dfaka (地址, 卡号, 物理卡号, 姓名, 部门, ctrl_state1, ctrl_state2, 日期) "
                                "SELECT 8, printf('9%05d', i), printf('9%09d', i), '新住户' || i, '阳光花园小楼', 0, 0, "
                                "'2019-06-01' FROM n")},
            {30, QStringLiteral("INSERT INTO datakq (卡号, 日期, 姓名, 部门, 职务, 时间1, 时间2, 时间3, 时间4, hrs, late, leavee, absent) "
                                "SELECT printf('9%05d', i), '2024-12-' || printf('%02d', i), '新住户' || i, '阳光花园小楼', "
                                "'职员', '08:31:00', '11:30:00', '13:30:00', '17:30:00', 7.0, 1, 0, 0 FROM n")},
            {1, QStringLiteral("INSERT INTO owt (上班时间, 下班时间, timeB, timeE, 迟到时间, 早退时间, lat, let) SELECT "
                               "'08:30:00', '11:30:00', '13:30:00', '17:30:00', '08:35:00', '11:25:00', '13:35:00', '17:25:00' FROM n")},
            {kAttendancePeople * 365,
             QStringLiteral("INSERT INTO datakq (卡号, 日期, 姓名, 部门, 职务, 时间1, 时间2, 时间3, 时间4, hrs, late, leavee, absent) "
                            "SELECT printf('%06d', i % %1 + 1), date('2025-01-01', '+' || (i / %1) || ' days'), "
                            "'业主' || (i % %1 + 1), '阳光花园' || ((i % %1 + 1) % %2 + 1) || '号楼', '职员', "
                            "'08:31:00', '11:30:00', '13:30:00', '17:30:00', 7.0, 1, 0, 0 FROM n")
                 .arg(kAttendancePeople)
                 .arg(kDepartments)},
        });
        if (!NameKey::fillAll(Database::shared()))
            qFatal("cannot fill the name keys");
        // The site's file as the program leaves it on every close: compacted.
        if (!Database::closeAndCompact() || !Database::openShared().ok())
            qFatal("cannot compact the benchmark database");
    }
};

// A filter as the bench names it, applied to a window's filter.
template <class Filter>
struct Named {
    const char* name;
    void (*apply)(Filter&);
    bool empty = false;   // it keeps no row
};

// 打卡数据查询. The records run through 2025; 03:00:00 to 03:00:01 holds
// about forty of them, door 7 at 03:00 to 03:02 about six.
const Named<RecordFilter> kRecordFilters[] = {
    {"none", [](RecordFilter&) {}},
    {"month", [](RecordFilter& f) { f.days = std::pair(QDate(2025, 6, 1), QDate(2025, 6, 30)); }},
    {"day", [](RecordFilter& f) { f.days = std::pair(QDate(2025, 6, 2), QDate(2025, 6, 2)); }},
    {"daytime", [](RecordFilter& f) { f.times = std::pair(QTime(8, 0), QTime(18, 0)); }},
    {"door", [](RecordFilter& f) { f.address = 7; }},
    {"card", [](RecordFilter& f) { f.card = QStringLiteral("000123"); }},
    {"name", [](RecordFilter& f) { f.name = QStringLiteral("业主123"); }},
    {"empty month", [](RecordFilter& f) { f.days = std::pair(QDate(2026, 1, 10), QDate(2026, 1, 31)); }, true},
    {"empty before", [](RecordFilter& f) { f.days = std::pair(QDate(2020, 1, 1), QDate(2024, 12, 31)); }, true},
    {"sparse 2s", [](RecordFilter& f) { f.times = std::pair(QTime(3, 0, 0), QTime(3, 0, 1)); }},
    {"month+door", [](RecordFilter& f) { f.days = std::pair(QDate(2025, 6, 1), QDate(2025, 6, 30)); f.address = 7; }},
    {"door+3:00-3:02", [](RecordFilter& f) { f.address = 7; f.times = std::pair(QTime(3, 0), QTime(3, 2)); }},
    {"month+daytime", [](RecordFilter& f) { f.days = std::pair(QDate(2025, 6, 1), QDate(2025, 6, 30)); f.times = std::pair(QTime(8, 0), QTime(18, 0)); }},
};

void recordsFirstPage(benchmark::State& state)
{
    RecordFilter f;
    f.order = int(state.range(0)) - 1;
    const auto& filter = kRecordFilters[state.range(1)];
    filter.apply(f);
    timeFirstPage(
        state,
        [] {
            return EditableGridModel(Session::db(), RecordQuery::gridCaptions(), RecordQuery::recordColumns(),
                                     &RecordQuery::writeCell);
        },
        [&](EditableGridModel& model) {
            NameKey::fill(Session::db(), QStringLiteral("people"));
            return model.run([&](QSqlDatabase reader) {
                const RecordStatement s = RecordQuery::statement(reader, f);
                return BoundQuery::scrollable(reader, s.sql, s.values);
            });
        },
        filter.empty);
}

// The last record of every one, in no order and by date, as Ctrl+End brings it: the
// query, its rows counted off the interface thread and the last page read,
// with the growth of the process's private memory meanwhile (the file's
// mapped pages left out).
qint64 privateKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    qint64 kib = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            kib = line.mid(8).trimmed().split(' ').value(0).toLongLong();
    return kib;
}

void BM_RecordsEnd(benchmark::State& state)
{
    RecordFilter f;
    f.order = int(state.range(0)) - 1;   // 0: the window's first query, in no order
    const qint64 before = privateKiB();
    int rows = 0;
    for (auto _ : state) {
        EditableGridModel model(Session::db(), RecordQuery::gridCaptions(), RecordQuery::recordColumns(),
                                &RecordQuery::writeCell);
        model.run([&](QSqlDatabase reader) {
            const RecordStatement s = RecordQuery::statement(reader, f);
            return BoundQuery::scrollable(reader, s.sql, s.values);
        });
        bool failed = false;
        QObject::connect(&model, &QueryGridModel::notCounted, [&failed] { failed = true; });
        while (!model.total() && !failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        rows = *model.total();
        for (int r = std::max(0, rows - 40); r < rows; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.index(r, c).data());
    }
    if (rows != kRecords)
        state.SkipWithError("not every record counted");
    state.counters["rows"] = rows;
    state.counters["memory_mb"] = double(privateKiB() - before) / 1024;
}
BENCHMARK(BM_RecordsEnd)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 发卡信息查询. 阳光花园小楼 holds thirty cards, all on door 8.
const Named<IssuedCardQuery::Filter> kIssuedFilters[] = {
    {"none", [](IssuedCardQuery::Filter&) {}},
    {"department", [](IssuedCardQuery::Filter& f) { f.department = QStringLiteral("阳光花园7号楼"); }},
    {"name", [](IssuedCardQuery::Filter& f) { f.name = QStringLiteral("业主123"); }},
    {"door", [](IssuedCardQuery::Filter& f) { f.address = QStringLiteral("7"); }},
    {"card", [](IssuedCardQuery::Filter& f) { f.card = QStringLiteral("000123"); }},
    {"no such department", [](IssuedCardQuery::Filter& f) { f.department = QStringLiteral("阳光花圆7号楼"); }, true},
    {"sparse department", [](IssuedCardQuery::Filter& f) { f.department = QStringLiteral("阳光花园小楼"); }},
    {"department+door", [](IssuedCardQuery::Filter& f) { f.department = QStringLiteral("阳光花园9号楼"); f.address = QStringLiteral("8"); }},
    {"sparse department+door", [](IssuedCardQuery::Filter& f) { f.department = QStringLiteral("阳光花园小楼"); f.address = QStringLiteral("8"); }},
};

void issuedFirstPage(benchmark::State& state)
{
    IssuedCardQuery::Filter f;
    f.order = IssuedCardQuery::Order(state.range(0));
    kIssuedFilters[state.range(1)].apply(f);
    timeFirstPage(
        state, [] { return QueryGridModel(IssuedCardQuery::gridCaptions()); },
        [&](QueryGridModel& model) { return model.show(IssuedCardQuery::gridQuery(Session::db(), f)); },
        kIssuedFilters[state.range(1)].empty);
}

// 退卡查询. Removals run from 2020 to 2024; thirty fell on 2019-06-01.
const Named<RemovedCardQuery::Filter> kRemovedFilters[] = {
    {"none", [](RemovedCardQuery::Filter&) {}},
    {"year", [](RemovedCardQuery::Filter& f) { f.removed = std::pair(QDate(2021, 1, 1), QDate(2021, 12, 31)); }},
    {"department", [](RemovedCardQuery::Filter& f) { f.department = QStringLiteral("阳光花园7号楼"); }},
    {"name", [](RemovedCardQuery::Filter& f) { f.name = QStringLiteral("住户123"); }},
    {"card", [](RemovedCardQuery::Filter& f) { f.card = QStringLiteral("000123"); }},
    {"empty range", [](RemovedCardQuery::Filter& f) { f.removed = std::pair(QDate(2030, 1, 1), QDate(2030, 12, 31)); }, true},
    {"sparse range", [](RemovedCardQuery::Filter& f) { f.removed = std::pair(QDate(2019, 1, 1), QDate(2019, 12, 31)); }},
    {"year+department", [](RemovedCardQuery::Filter& f) {
         f.removed = std::pair(QDate(2021, 1, 1), QDate(2021, 12, 31));
         f.department = QStringLiteral("阳光花园7号楼");
     }},
};

void removedFirstPage(benchmark::State& state)
{
    RemovedCardQuery::Filter f;
    f.order = RemovedCardQuery::Order(state.range(0));
    kRemovedFilters[state.range(1)].apply(f);
    timeFirstPage(
        state, [] { return RemovedCardModel(Session::db()); }, [&](RemovedCardModel& model) { return model.run(f); },
        kRemovedFilters[state.range(1)].empty);
}

// 考勤数据查询. The year is 2025; December 2024 holds thirty rows.
void days(AttendanceQuery::Filter& f, QDate first, QDate last)
{
    f.byDate = true;
    f.first = first;
    f.last = last;
}
const Named<AttendanceQuery::Filter> kAttendanceFilters[] = {
    {"none", [](AttendanceQuery::Filter&) {}},
    {"month", [](AttendanceQuery::Filter& f) { days(f, QDate(2025, 6, 1), QDate(2025, 6, 30)); }},
    {"card", [](AttendanceQuery::Filter& f) { f.byCard = true, f.card = QStringLiteral("000123"); }},
    {"name", [](AttendanceQuery::Filter& f) { f.byName = true, f.name = QStringLiteral("业主123"); }},
    {"department", [](AttendanceQuery::Filter& f) { f.byDepartment = true, f.department = QStringLiteral("阳光花园7号楼"); }},
    {"empty range", [](AttendanceQuery::Filter& f) { days(f, QDate(2026, 2, 1), QDate(2026, 2, 28)); }, true},
    {"sparse range", [](AttendanceQuery::Filter& f) { days(f, QDate(2024, 12, 1), QDate(2024, 12, 31)); }},
    {"month+department", [](AttendanceQuery::Filter& f) {
         days(f, QDate(2025, 6, 1), QDate(2025, 6, 30));
         f.byDepartment = true, f.department = QStringLiteral("阳光花园7号楼");
     }},
};

void attendanceFirstPage(benchmark::State& state)
{
    AttendanceQuery::Filter f;
    f.order = int(state.range(0)) - 1;
    kAttendanceFilters[state.range(1)].apply(f);
    timeFirstPage(
        state, [] { return AttendanceGridModel(Session::db()); },
        [&](AttendanceGridModel& model) { return model.run(f); }, kAttendanceFilters[state.range(1)].empty);
}

// Each window's first page in every order (0 none) against each of its
// filters, beside the goal, labelled with the filter's name.
template <class Filter, std::size_t N>
void registerWindow(const char* name, void (*time)(benchmark::State&), int orders, const Named<Filter> (&filters)[N])
{
    benchmark::RegisterBenchmark(name,
                                 [time, &filters](benchmark::State& state) {
                                     state.SetLabel(filters[state.range(1)].name);
                                     time(state);
                                     showQueryGoal(state);
                                 })
        ->ArgNames({"order", "filter"})
        ->ArgsProduct({benchmark::CreateDenseRange(0, orders, 1), benchmark::CreateDenseRange(0, int(N) - 1, 1)})
        ->Unit(benchmark::kMillisecond);
}

[[maybe_unused]] const bool windowsRegistered = [] {
    registerWindow("BM_RecordsFirstPage", recordsFirstPage, 6, kRecordFilters);
    registerWindow("BM_IssuedFirstPage", issuedFirstPage, 3, kIssuedFilters);
    registerWindow("BM_RemovedFirstPage", removedFirstPage, 5, kRemovedFilters);
    registerWindow("BM_AttendanceFirstPage", attendanceFirstPage, 4, kAttendanceFilters);
    return true;
}();

// 人员信息查询, by card number.
void BM_PeopleFirstPage(benchmark::State& state)
{
    Personnel::Filter f;
    f.range = true;
    f.first = QStringLiteral("000001");
    f.last = QStringLiteral("999999");
    timeFirstPage(
        state, [] { return QSqlQueryModel(); },
        [&](QSqlQueryModel& model) {
            model.setQuery(Personnel::gridQuery(Session::db(), f));
            return !model.lastError().isValid();
        });
    showQueryGoal(state);
}
BENCHMARK(BM_PeopleFirstPage)->Unit(benchmark::kMillisecond);

// A query window from its construction until it has been shown and has
// painted: what the operator waits for after the menu.
template <class Window>
void BM_OpenWindow(benchmark::State& state)
{
    for (auto _ : state) {
        Window window;
        window.show();
        QCoreApplication::processEvents();
        window.grab();
    }
    state.counters["goal_ms"] = 500;
}
BENCHMARK(BM_OpenWindow<Frmque>)->Name("BM_Open/打卡数据查询")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow<Frmkq>)->Name("BM_Open/考勤数据查询")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow<FrmMon>)->Name("BM_Open/个人月总查询")->Unit(benchmark::kMillisecond);

// The pick lists of 打卡数据查询 and the attendance windows: a page of
// each, read when the box is first used.
void BM_PickList(benchmark::State& state)
{
    using AttendanceQuery::Choices;
    const char* const names[] = {"record addresses", "record cards", "record names", "attendance departments",
                                 "attendance cards", "attendance names", "monthly sheet cards", "monthly sheet names"};
    state.SetLabel(names[state.range(0)]);
    QSqlDatabase db = Session::db();
    for (auto _ : state) {
        qsizetype n = 0;
        switch (state.range(0)) {
        case 0: n = firstRows(RecordQuery::addresses(db)); break;
        case 1: n = firstRows(RecordQuery::cards(db)); break;
        case 2: n = firstRows(RecordQuery::names(db)); break;
        case 3: n = firstRows(AttendanceQuery::choices(db, Choices::Departments)); break;
        case 4: n = firstRows(AttendanceQuery::choices(db, Choices::Cards)); break;
        case 5: n = firstRows(AttendanceQuery::choices(db, Choices::Names)); break;
        case 6: n = firstRows(MonthlySheet::cards(db)); break;
        default: n = firstRows(MonthlySheet::names(db)); break;
        }
        if (n == 0)
            state.SkipWithError("empty list");
    }
    showQueryGoal(state);
}
BENCHMARK(BM_PickList)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication, Home>(argc, argv);
}
