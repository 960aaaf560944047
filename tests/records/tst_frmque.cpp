// The door-open record query: its filters and orders as an operator sets
// them, its messages, and the report of what it shows.

#include "support/Controls.h"
#include "support/OperatorInput.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include "db/BoundQuery.h"
#include "db/Clock.h"
#include "records/Frmque.h"
#include "records/RecordQuery.h"
#include "reports/ReportViewer.h"
#include "ui/DateTimeBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QProcess>
#include <QSqlQuery>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Each test builds its own Home, so every test starts from the same three people and five records,
// with the prompts of the form caught by a ScriptedPrompter rather than shown.
struct Home {
    TestHome home;
    ScriptedPrompter prompts;

    Home()
    {
        // With today frozen at 2024-03-05, the form's default first day is that date, and the "one
        // day" and "today too" cases pick the two 2024-03-05 records of card 000001.
        Clock::freeze(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // O'Brien carries a quote into the name filter and the report, and 李四 has no 职务, so a null
        // column must not drop the person from the join.
        const QList<QVariantList> people{
            {"000001", "张三", "一号楼", "经理"},
            {"000002", "O'Brien", "二号楼", "保安"},
            {"000003", "李四", "三号楼", QVariant()},
        };
        for (const QVariantList& p : people)
            home.exec(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务) VALUES (?, ?, ?, ?)"), p);
        // Only four of these records join a person, since no one holds 000999. The 000003 record
        // has channel 9 and an empty direction, and its address 3 matches O'Brien's record.
        const QList<QVariantList> records{
            {7, "000001", "2024-03-05", "08:30:00", 1, "锁一进"},
            {7, "000001", "2024-03-05", "17:40:00", 2, "锁一出"},
            {3, "000002", "2024-03-04", "12:00:00", 3, "锁二进"},
            {3, "000003", "2024-03-06", "19:00:00", 9, ""},
            {5, "000999", "2024-03-05", "10:00:00", 1, "锁一进"},  // a card of nobody
        };
        for (const QVariantList& r : records)
            home.exec(QStringLiteral("INSERT INTO data (地址, 卡号, 日期, 时间, flag, flagIO) VALUES (?, ?, ?, ?, ?, ?)"), r);
    }
};

// What the grid shows: "name card date time" a row.
QStringList rows(Frmque& w)
{
    // Columns 0, 3, 4 and 5 are name, card, date and time. The other tests use 6 for address, 7
    // for direction and 8 for channel.
    QTableView* grid = child<QTableView>(w, "DBGrid1");
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        auto at = [&](int c) { return grid->model()->index(r, c).data().toString(); };
        out << QStringLiteral("%1 %2 %3 %4").arg(at(0), at(3), at(4), at(5));
    }
    return out;
}

// Keeps count of the reports shown instead of opening the preview.
class CountingViewer : public ReportViewer {
public:
    // Counts calls to show; the tests compare it after each click on Command2.
    int shown = 0;
    // Installed for the viewer's whole life and removed in the destructor, so it must be declared
    // before the form and outlive every print the test makes.
    CountingViewer() { ReportViewer::install(this); }
    ~CountingViewer() override { ReportViewer::install(nullptr); }
    void show(QWidget*, const ReportDocument&) override { ++shown; }
};

// Types as an operator would, into whatever widget holds the focus once box has asked for it. That
// widget may be a child of box rather than box itself.
void typeInto(QWidget* box, const QString& text)
{
    box->setFocus();
    // Lets the focus change take effect before the keys are sent, so focusWidget names the box
    // that was asked for.
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), text);
}

}  // namespace

class TestFrmque : public QObject {
    Q_OBJECT
private slots:
    void loadsEveryJoinedRecord();
    void filtersAndOrders_data();
    void filtersAndOrders();
    void missingInputIsAskedFor_data();
    void missingInputIsAskedFor();
    void addressBoxTakesDigitsOnly();
    void recordCellsAreCorrectedInPlace_data();
    void recordCellsAreCorrectedInPlace();
    void refusedQueryEmptiesTheGrid();
    void reportStagesWhatIsShown();
    void printTakesTheShownRows();
    void endOfALargeQueryIsReached_data();
    void endOfALargeQueryIsReached();
};

// The form fills the grid when it is built, before it is shown. Only the lists of its combo boxes
// wait for the operator.
void TestFrmque::loadsEveryJoinedRecord()
{
    Home h;
    Frmque w;
    QCOMPARE(w.windowTitle(), QStringLiteral("打卡数据查询"));
    // Four rows, not five: the 000999 record has no person to join, so the grid and the count
    // label both leave it out.
    QCOMPARE(rows(w).size(), 4);
    QCOMPARE(child<QLabel>(w, "RecordCount")->text(), QStringLiteral("共 4 条记录"));
    QVERIFY(!rows(w).join(QLatin1Char('|')).contains(QStringLiteral("000999")));
    QComboBox* door = child<QComboBox>(w, "Cdoor");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Each list is read when the operator first comes to it; what was typed stays.
    for (const char* box : {"Cdoor", "Cka", "Cna"})
        QCOMPARE(child<QComboBox>(w, box)->count(), 0);
    typeInto(door, QStringLiteral("5"));
    QCOMPARE(door->currentText(), QStringLiteral("5"));
    QStringList addresses;
    for (int i = 0; i < door->count(); ++i)
        addresses << door->itemText(i);
    // The addresses come from the records and not from the joined rows. Address 5 belongs only to
    // the 000999 record, yet it is listed, sorted and without duplicates.
    QCOMPARE(addresses, (QStringList{"3", "5", "7"}));
    OperatorInput::pickFromList(child<QComboBox>(w, "Cka"), QStringLiteral("000002"));
    QCOMPARE(child<QComboBox>(w, "Cka")->currentText(), QStringLiteral("000002"));
    // Four cards against three people: 000999 is listed along with the cards of the three people.
    QCOMPARE(child<QComboBox>(w, "Cka")->count(), 4);
    typeInto(child<QComboBox>(w, "Cna"), QStringLiteral("O"));
    // Three entries, one name for each person.
    QCOMPARE(child<QComboBox>(w, "Cna")->count(), 3);
    QCOMPARE(child<QComboBox>(w, "Corder")->currentText(), QStringLiteral("排序方法"));
    QCOMPARE(child<DateBox>(w, "t1s")->date(), QDate(2024, 3, 5));
    // The default last time of day is 18:00, which leaves out the 19:00 record whenever the time
    // filter is checked with its defaults.
    QCOMPARE(child<TimeBox>(w, "t2e")->time(), QTime(18, 0));
    QTableView* grid = child<QTableView>(w, "DBGrid1");
    QCOMPARE(grid->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("进出标志"));
    QCOMPARE(grid->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("采集标志"));
}

// The checked indices pick the filter boxes Cck_0 to Cck_4: date range, address, card, time range
// and name. The first day and first time keep the form's defaults throughout.
void TestFrmque::filtersAndOrders_data()
{
    QTest::addColumn<QList<int>>("checked");  // Cck indices
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<QTime>("lastTime");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("expected");
    const QDate d5(2024, 3, 5), d6(2024, 3, 6);
    const QTime t18(18, 0), t20(20, 0);
    QTest::newRow("by date") << QList<int>{} << d5 << t18 << "" << "" << "" << "1 按日期"
                             << QStringList{"O'Brien 000002 2024-03-04 12:00:00", "张三 000001 2024-03-05 08:30:00",
                                            "张三 000001 2024-03-05 17:40:00", "李四 000003 2024-03-06 19:00:00"};
    QTest::newRow("one day") << QList<int>{0} << d5 << t18 << "" << "" << "" << "2 按时间"
                             << QStringList{"张三 000001 2024-03-05 08:30:00", "张三 000001 2024-03-05 17:40:00"};
    QTest::newRow("day range, time range") << QList<int>{0, 3} << d6 << t20 << "" << "" << "" << "2 按时间"
                                           << QStringList{"张三 000001 2024-03-05 08:30:00", "张三 000001 2024-03-05 17:40:00",
                                                          "李四 000003 2024-03-06 19:00:00"};
    QTest::newRow("address trimmed") << QList<int>{1} << d5 << t18 << " 3 " << "" << "" << "4 按卡号"
                                     << QStringList{"O'Brien 000002 2024-03-04 12:00:00", "李四 000003 2024-03-06 19:00:00"};
    QTest::newRow("card") << QList<int>{2} << d5 << t18 << "" << "000003" << "" << ""
                          << QStringList{"李四 000003 2024-03-06 19:00:00"};
    QTest::newRow("name with a quote") << QList<int>{4} << d5 << t18 << "" << "" << "O'Brien" << "6 按姓名"
                                       << QStringList{"O'Brien 000002 2024-03-04 12:00:00"};
    // Address 7 with dates from 03-05 to 03-06 keeps 张三's two records. "9 x" is no order in the
    // list, so it is typed, and the rows are compared unsorted.
    QTest::newRow("typed order unknown") << QList<int>{1, 0} << d6 << t18 << "7" << "" << "" << "9 x"
                                                        << QStringList{"张三 000001 2024-03-05 08:30:00",
                                                                       "张三 000001 2024-03-05 17:40:00"};
    // The order follows the code points of the departments, not the numerals: 一 (U+4E00), then 三
    // (U+4E09), then 二 (U+4E8C), which puts 李四 before O'Brien.
    QTest::newRow("by department") << QList<int>{} << d5 << t18 << "" << "" << "" << "5 按部门"
                                   << QStringList{"张三 000001 2024-03-05 08:30:00", "张三 000001 2024-03-05 17:40:00",
                                                  "李四 000003 2024-03-06 19:00:00", "O'Brien 000002 2024-03-04 12:00:00"};
    // Even filtered for it by card, the 000999 record stays out, because the query only returns
    // records that join a person.
    QTest::newRow("card of nobody") << QList<int>{2} << d5 << t18 << "" << "000999" << "" << "" << QStringList{};
}

void TestFrmque::filtersAndOrders()
{
    QFETCH(QList<int>, checked);
    QFETCH(QDate, lastDay);
    QFETCH(QTime, lastTime);
    QFETCH(QString, address);
    QFETCH(QString, card);
    QFETCH(QString, name);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);
    Home h;
    Frmque w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A real click near the top-left corner, where the check box's indicator is drawn, so the box
    // toggles through the same path an operator's click takes.
    for (int i : checked)
        QTest::mouseClick(child<QCheckBox>(w, qPrintable(QStringLiteral("Cck_%1").arg(i))), Qt::LeftButton, {},
                          QPoint(4, 4));
    child<DateBox>(w, "t1e")->setDate(lastDay);
    child<TimeBox>(w, "t2e")->setTime(lastTime);
    if (!address.isEmpty())
        typeInto(child<QComboBox>(w, "Cdoor"), address);
    if (!card.isEmpty())
        typeInto(child<QComboBox>(w, "Cka"), card);
    if (!name.isEmpty())
        typeInto(child<QComboBox>(w, "Cna"), name);
    QComboBox* o = child<QComboBox>(w, "Corder");
    // An order from the list is picked with the mouse in the popup. Any other text replaces the
    // selected placeholder as typed text, and an empty order leaves the placeholder in place.
    if (const int item = o->findText(order); item >= 0) {
        // Picked from the list, by mouse.
        o->showPopup();
        QAbstractItemView* list = o->view();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(item, 0)).center());
        QTRY_COMPARE(o->currentText(), order);
    } else if (!order.isEmpty()) {
        o->lineEdit()->selectAll();
        typeInto(o, order);
    }
    child<QPushButton>(w, "Ccx")->click();
    QCOMPARE(h.prompts.texts(), QStringList{});
    QStringList got = rows(w);
    // With no order, or with a typed order the form does not know, the rows come in no set
    // sequence, so both lists are sorted before they are compared.
    if (order.isEmpty() || order.startsWith(QLatin1Char('9'))) {
        got.sort();
        expected.sort();
    }
    QCOMPARE(got, expected);
}

void TestFrmque::missingInputIsAskedFor_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");
    QTest::newRow("address") << QList<int>{1} << "" << "请选择地址";
    // The card box is checked first and the address box second, yet the address message comes out:
    // the checks follow the form's own sequence, not the order of the clicks.
    QTest::newRow("address before card") << QList<int>{2, 1} << "" << "请选择地址";
    // Three blanks count as no card, so the typed text must be trimmed before it is tested for
    // being empty.
    QTest::newRow("card of blanks") << QList<int>{2} << "   " << "请选择卡号";
    QTest::newRow("name") << QList<int>{4, 0} << "" << "请选择姓名";
}

void TestFrmque::missingInputIsAskedFor()
{
    QFETCH(QList<int>, checked);
    QFETCH(QString, card);
    QFETCH(QString, message);
    Home h;
    Frmque w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i : checked)
        child<QCheckBox>(w, qPrintable(QStringLiteral("Cck_%1").arg(i)))->click();
    if (!card.isEmpty())
        typeInto(child<QComboBox>(w, "Cka"), card);
    child<QPushButton>(w, "Ccx")->click();
    QCOMPARE(h.prompts.texts(), QStringList{message});
    QCOMPARE(h.prompts.shown.first().icon, Prompter::Icon::Exclamation);
    // The grid keeps what it showed.
    QCOMPARE(rows(w).size(), 4);
}

void TestFrmque::addressBoxTakesDigitsOnly()
{
    Home h;
    Frmque w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QComboBox* door = child<QComboBox>(w, "Cdoor");
    typeInto(door, QStringLiteral("a7b"));
    QCOMPARE(door->currentText(), QStringLiteral("7"));
    QApplication::clipboard()->setText(QStringLiteral("x5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // The pasted text holds a letter, so the whole paste is refused; the digit 5 is not kept out
    // of it.
    QCOMPARE(door->currentText(), QStringLiteral("7"));
    // A third digit stays: 712 is refused by the check, never read as 71.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    QCOMPARE(door->currentText(), QStringLiteral("712"));
    // The check behind the box refuses what no controller can be.
    RecordQueryInput in;
    in.byAddress = true;
    for (const char* bad : {"100", "712", "-1", "1.5", " ", "+5"}) {
        in.address = QString::fromLatin1(bad);
        // A refused input makes check return the message as a QString alternative. The other
        // alternative stands for an accepted input.
        QVERIFY(std::holds_alternative<QString>(RecordQuery::check(in)));
    }
}

void TestFrmque::recordCellsAreCorrectedInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");   // the record's field afterwards
    QTest::addColumn<QString>("refusal");
    QTest::newRow("card of another person") << 3 << "000003" << "000003" << "";
    QTest::newRow("card nobody holds") << 3 << "999999" << "000001" << "修改未保存：卡号 999999 不属于任何人员";
    QTest::newRow("card not six digits") << 3 << "00001" << "000001" << "卡号应为6位数字";
    // A typed day that is short but valid is stored in the padded 2024-03-07 form. The same goes
    // for 8:31, which is stored as 08:31:00.
    QTest::newRow("day") << 4 << "2024-3-7" << "2024-03-07" << "";
    QTest::newRow("no such day") << 4 << "2024-02-30" << "2024-03-05" << "日期应为“年-月-日”，如2024-03-01";
    QTest::newRow("time") << 5 << "8:31" << "08:31:00" << "";
    QTest::newRow("no such time") << 5 << "25:00" << "08:30:00" << "时间应为“时:分:秒”，如08:30:00";
    QTest::newRow("address") << 6 << "12" << "12" << "";
    QTest::newRow("address too high") << 6 << "100" << "7" << "地址应为0到99之间的整数";
    QTest::newRow("direction") << 7 << "锁二进" << "锁二进" << "";
    QTest::newRow("no such direction") << 7 << "锁三进" << "锁一进" << "进出标志应为锁一进、锁一出、锁二进或锁二出";
    QTest::newRow("channel") << 8 << "3" << "3" << "";
    QTest::newRow("no such channel") << 8 << "5" << "1"
                                     << "采集标志应为1到4的整数（1锁一进，2锁一出，3锁二进，4锁二出）";
    // 08:30 with channel 2 is already there: the record would be that one.
    QTest::newRow("the same pass as another") << 8 << "2" << "1"
                                              << "修改未保存：改后与另一条打卡记录（卡号、日期、时间、地址和采集标志都相同）重复";
}

void TestFrmque::recordCellsAreCorrectedInPlace()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    Home h;
    CountingViewer viewer;
    // A second 08:30 record of 000001 on channel 2 makes six records, and it is the twin that the
    // "same pass" case would collide with.
    h.home.exec(QStringLiteral("INSERT INTO data (地址, 卡号, 日期, 时间, flag, flagIO) "
                               "VALUES (7, '000001', '2024-03-05', '08:30:00', 2, '锁一出')"));
    // The record under edit is the 08:30 one on channel 1, followed by its rowid, which stays the
    // same whatever field is changed.
    const qint64 id = h.home.scalar(QStringLiteral("SELECT rowid FROM data WHERE 时间 = '08:30:00' AND flag = 1")).toLongLong();
    const char* fields[] = {"卡号", "日期", "时间", "地址", "flagIO", "flag"};
    // Maps the grid column to the record's field: 3 to 卡号, 4 to 日期, 5 to 时间, 6 to 地址, 7 to flagIO,
    // 8 to flag.
    auto field = [&] {
        return h.home.scalar(QStringLiteral("SELECT \"%1\" FROM data WHERE rowid = ?").arg(QString::fromUtf8(fields[column - 3])), {id})
            .toString();
    };
    Frmque w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTableView* grid = child<QTableView>(w, "DBGrid1");
    int row = -1;
    // The two 08:30 rows differ only by channel, so the time alone cannot find the row.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 5).data().toString() == QLatin1String("08:30:00") &&
            grid->model()->index(r, 8).data().toInt() == 1)
            row = r;
    QVERIFY(row >= 0);
    const QString before = grid->model()->index(row, column).data().toString();

    // F2, the old text selected, typed over, Enter.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    OperatorInput::typeInto(editor, typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The edit is done once the cell has no editor widget any more. The events that follow let the
    // refusal prompt and the refresh of the row run before the checks.
    QTRY_VERIFY(!grid->indexWidget(grid->currentIndex()));
    QCoreApplication::processEvents();

    QCOMPARE(field(), stored);
    QCOMPARE(h.prompts.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    // A refused edit leaves the cell showing its old text, so the grid never shows a value the
    // record does not hold.
    QCOMPARE(grid->model()->index(row, column).data().toString(), refusal.isEmpty() ? stored : before);
    // Six records, the same as before the edit: an edit changes the record in place and never adds
    // or removes one.
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT count(*) FROM data")).toInt(), 6);
    // The row names the holder of the card the record now holds, and so does the print of the grid.
    const QString holder =
        h.home.scalar(QStringLiteral("SELECT 姓名 FROM data, people WHERE data.rowid = ? AND people.卡号 = data.卡号"), {id}).toString();
    QCOMPARE(grid->model()->index(row, 0).data().toString(), holder);
    // Printing after the edit stages the rows into dataPT. The staged row of this record must
    // carry the name of its current holder as well.
    child<QPushButton>(w, "Command2")->click();
    QCOMPARE(viewer.shown, 1);
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT p.姓名 FROM dataPT p, data d WHERE d.rowid = ? AND p.卡号 = d.卡号 "
                                          "AND p.日期 = d.日期 AND p.时间 = d.时间"), {id}).toString(), holder);

    // The holder's columns come from people: not the record's to change.
    for (int c = 0; c < 3; ++c) {
        // Name, department and position come from people. Both the editable flag and setData
        // refuse them, and the person's name is left untouched.
        const QModelIndex i = grid->model()->index(row, c);
        QVERIFY(!(grid->model()->flags(i) & Qt::ItemIsEditable));
        QVERIFY(!grid->model()->setData(i, QStringLiteral("改")));
    }
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT 姓名 FROM people WHERE 卡号 = '000001'")).toString(), QStringLiteral("张三"));
}

void TestFrmque::refusedQueryEmptiesTheGrid()
{
    Home h;
    Frmque w;
    QCOMPARE(rows(w).size(), 4);
    // Without people, the joined query fails.
    h.home.exec(QStringLiteral("DROP TABLE people"));
    child<QPushButton>(w, "Ccx")->click();
    QCOMPARE(h.prompts.shown.size(), 1);
    QVERIFY(h.prompts.last().startsWith(QStringLiteral("查询失败")));
    QCOMPARE(rows(w).size(), 0);
}

void TestFrmque::reportStagesWhatIsShown()
{
    Home h;
    RecordFilter f;
    // Order 0 sorts by date, which puts O'Brien's 03-04 record first in dataPT.
    f.order = 0;
    const ReportOutcome staged = RecordQuery::stage(h.home.db(), f);
    QVERIFY(staged.ok());
    QCOMPARE(staged.rows, 4);
    QSqlQuery q(h.home.db());
    // In dataPT, the flag column holds the direction text from flagIO, not the channel number.
    // This is why 李四's row ends with an empty direction.
    QVERIFY(q.exec(QStringLiteral("SELECT 姓名, 地址, 时间, flag FROM dataPT ORDER BY rowid")));
    QStringList staged_rows;
    while (q.next())
        staged_rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                         q.value(2).toString(), q.value(3).toString());
    QCOMPARE(staged_rows, (QStringList{"O'Brien 3 12:00:00 锁二进", "张三 7 08:30:00 锁一进", "张三 7 17:40:00 锁一出",
                                       "李四 3 19:00:00 "}));

    const QString pdf = h.home.file(QStringLiteral("drda2.pdf"));
    QVERIFY(RecordQuery::report(h.home.db()).renderPdf(pdf).ok());
    QProcess p;
    // Extracts the text of the PDF so that the test can look for names, directions and times. It
    // needs the pdftotext tool on the path.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* s : {"打卡数据表", "O'Brien", "张三", "李四", "锁二进", "锁一出", "17:40:00", "2024-03-06"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    QVERIFY(!text.contains(QStringLiteral("000999")));

}

void TestFrmque::printTakesTheShownRows()
{
    Home h;
    CountingViewer viewer;
    Frmque w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Only the card filter is set here, so the print stages both of 000001's records and nothing
    // else.
    child<QCheckBox>(w, "Cck_2")->click();
    typeInto(child<QComboBox>(w, "Cka"), QStringLiteral("000001"));
    child<QPushButton>(w, "Ccx")->click();
    child<QPushButton>(w, "Command2")->click();
    QCOMPARE(viewer.shown, 1);
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT COUNT(*) FROM dataPT WHERE 卡号 = '000001'")).toInt(), 2);
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT COUNT(*) FROM dataPT")).toInt(), 2);
    // Adding the date filter for 2024-03-05 keeps the same two rows, the ones corrected next.
    child<QCheckBox>(w, "Cck_0")->click();   // today too, 2024-03-05: 08:30 and 17:40, printed as corrected
    child<QPushButton>(w, "Ccx")->click();
    QTableView* grid = child<QTableView>(w, "DBGrid1");
    auto correct = [grid](int row, int column, const QString& text) {   // F2, typed over, Enter
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid, Qt::Key_F2);
        OperatorInput::typeInto(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!grid->indexWidget(grid->currentIndex()));
        QCoreApplication::processEvents();
    };
    correct(0, 5, QStringLiteral("08:45:00"));
    // Changing the channel from 2 to 3 changes the direction as well: the grid and flagIO show 锁二进
    // afterwards.
    correct(1, 8, QStringLiteral("3"));            // the channel, and with it the direction
    child<QPushButton>(w, "Command2")->click();
    QCOMPARE(viewer.shown, 2);
    QStringList shown;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (int c : {3, 4, 5, 7})
            shown << grid->model()->index(r, c).data().toString();
    // Elements 4 to 7 belong to the second row. Its time is still 17:40:00, because the correction
    // of the first row does not re-sort the grid.
    QCOMPARE(shown.mid(4), (QStringList{"000001", "2024-03-05", "17:40:00", "锁二进"}));
    // The staged rows, in rowid order, must equal the grid's rows in the grid's order, with the
    // corrected values. The flag column of dataPT holds the direction text.
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT group_concat(卡号 || ' ' || 日期 || ' ' || 时间 || ' ' || flag, ' ') "
                                          "FROM (SELECT * FROM dataPT ORDER BY rowid)")).toString(), shown.join(QLatin1Char(' ')));
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT flagIO FROM data WHERE 时间 = '17:40:00'")).toString(), QStringLiteral("锁二进"));
    // After a refused query nothing is shown, and nothing is printed.
    h.home.exec(QStringLiteral("DROP TABLE people"));
    child<QPushButton>(w, "Ccx")->click();
    child<QPushButton>(w, "Command2")->click();
    // The print still opens the viewer after the refused query, but with an empty dataPT, since
    // the grid shows nothing.
    QCOMPARE(viewer.shown, 3);
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT COUNT(*) FROM dataPT")).toInt(), 0);
}

void TestFrmque::endOfALargeQueryIsReached_data()
{
    QTest::addColumn<bool>("byDrag");
    QTest::newRow("Ctrl+End on the grid") << false;
    QTest::newRow("the scroll bar dragged to the bottom") << true;
}

void TestFrmque::endOfALargeQueryIsReached()
{
    QFETCH(bool, byDrag);
    Home h;
    // Far more records than a page, made in one statement.
    h.home.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                               "INSERT INTO data (地址, 卡号, 日期, 时间, flag, flagIO) SELECT i % 100, printf('%06d', i % 3 + 1), "
                               "date('2023-01-01', '+' || (i / 400) || ' days'), time(i * 37 % 86400, 'unixepoch'), 1, '锁一进' FROM n"));
    // Every generated card is 000001, 000002 or 000003, so all 100000 records join. Together with
    // Home's four, the total comes to 100004.
    const QString joined = QStringLiteral(" FROM data, people WHERE data.卡号 = people.卡号");
    const int total = h.home.scalar(QStringLiteral("SELECT count(*)") + joined).toInt();
    // The generated dates run from 2023-01-01 to 2023-01-01 plus 250 days, which is 2023-09-08. So
    // the last row in date order is Home's 2024-03-06 19:00:00 record, not a generated one.
    const QString last = h.home.scalar(QStringLiteral("SELECT max(日期 || ' ' || 时间)") + joined).toString();
    Frmque w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    OperatorInput::pickFromList(child<QComboBox>(w, "Corder"), QStringLiteral("1 按日期"));
    child<QPushButton>(w, "Ccx")->click();
    // The count label must reach the full total before the end of the grid is tested. The long
    // timeout allows the 100004 rows to be read.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(w, "RecordCount")->text(), QStringLiteral("共 %1 条记录").arg(total), 60000);
    QTableView* grid = child<QTableView>(w, "DBGrid1");
    int row = -1;
    if (byDrag) {
        QScrollBar* bar = grid->verticalScrollBar();
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();   // at the top: position 0
        opt.maximum = bar->maximum();
        opt.pageStep = bar->pageStep();
        // The center of the slider is worked out from the style, with the slider at the top, so
        // the press lands on the slider itself and not on the groove.
        const QPoint from = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
        // The target point lies 40 pixels below the bar, far past its end, so the drag takes the
        // slider to its bottom whatever the bar's size.
        const QPoint to(from.x(), bar->height() + 40);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        // The move event carries the held left button, so the bar reads it as a drag of the
        // slider.
        QMouseEvent drag(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drag);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        // The row under the bottom edge of the viewport is the one shown last after the drag.
        row = grid->indexAt(QPoint(2, grid->viewport()->height() - 3)).row();
    } else {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        row = grid->currentIndex().row();
    }
    // Reaching row 100003, and finding the latest date and time there, proves that the rows beyond
    // the first page were loaded and kept in date order.
    QCOMPARE(row, total - 1);
    QCOMPARE(grid->model()->index(row, 4).data().toString() + QLatin1Char(' ') + grid->model()->index(row, 5).data().toString(),
             last);
}

// The tests need a widget application, because they show windows, use the clipboard and send key
// and mouse events to the controls.
QTEST_MAIN(TestFrmque)
#include "tst_frmque.moc"
