/*
 * Tests the removed-card query form FrmTkcx by driving its widgets as an operator would: clicking
 * a label to check a filter, typing into combos and date boxes, picking an order, then clicking
 * Command1 to query and Command2 to report. Each test builds a fresh TestHome database and a
 * ScriptedPrompter that records every message shown, seeds rows with removed(), and opens a Window
 * on the form. Rows are identified by their physical-card value, read from grid column Physical.
 * Correction tests edit one grid cell and compare the dfaka column and the shown cell. Report
 * tests read dfakapt and the written PDF after Command2.
 */
#include "cards/FrmTkcx.h"
#include "cards/RemovedCardQuery.h"
#include "db/Clock.h"
#include "support/CardQueryRows.h"
#include "support/CardQueryWindow.h"
#include "support/Controls.h"
#include "support/PickerInput.h"
#include "support/ScriptedPrompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QtTest>

using namespace CardQueryRows;

namespace {

// physical() reads column 3, so every expected list names rows by the last string passed to
// removed().
enum { Department = 0, Physical = 3 };   // grid columns

// Six removed cards r1 to r6; no two share the fields of any order.
void seed(const TestHome& home)
{
    // r1 and r5 share department, name and card, so only the day tells them apart. r4's department
    // is empty but not Null.
    const QString a = QStringLiteral("A座"), b = QStringLiteral("B座");
    removed(home, a, QStringLiteral("张三"), card(3), 2, QStringLiteral("2024-03-05"), QStringLiteral("r1"));
    removed(home, a, QStringLiteral("李四"), card(1), 5, QStringLiteral("2024-03-01"), QStringLiteral("r2"));
    removed(home, b, QStringLiteral("王五"), card(2), 1, QStringLiteral("2024-03-31"), QStringLiteral("r3"));
    removed(home, QStringLiteral(""), QStringLiteral("赵六"), card(4), 3, QStringLiteral("2024-04-01"), QStringLiteral("r4"));
    removed(home, a, QStringLiteral("张三"), card(3), 4, QStringLiteral("2024-02-10"), QStringLiteral("r5"));
    removed(home, b, QStringLiteral("钱七"), card(5), 2, QStringLiteral("2024-03-05"), QStringLiteral("r6"));
}

// CardQueryWindow supplies the form w, its grid and the click and combo helpers used below.
struct Window : CardQueryWindow<FrmTkcx> {
    DateBox* date(const char* name) { return child<DateBox>(w, name); }
    // The operator checks a filter by clicking its visible name.
    void check(int label) { QTest::mouseClick(child<QLabel>(w, qPrintable(QStringLiteral("Label1_%1").arg(label))), Qt::LeftButton); }
    // A null value leaves the filter unchecked. An empty, non-null value still checks it and types
    // nothing, which is how the "empty department" row selects r4 alone.
    void filter(int label, const char* box, const QString& value)
    {
        if (!value.isNull()) {
            check(label);
            typeInto(combo(box), value);
        }
    }
    // Typed over what the box holds, with its dashes.
    void typeDate(const char* name, const QDate& d)
    {
        OperatorInput::typeInto(date(name), d.toString(Qt::ISODate));
    }
    // Label 4 toggles the day-range box Ch_3, as filters() shows, so this assumes the box starts
    // unchecked and clicks it exactly once.
    void days(const QDate& first, const QDate& last)
    {
        check(4);
        typeDate("DTP1", first);
        typeDate("DTP2", last);
    }
    QStringList physical() { return gridColumn(grid->model(), Physical); }
    // Corrects one cell as the operator does: F2, type over, Enter.
    void correct(int row, int col, const QString& text)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, col));
        QTest::keyClick(grid, Qt::Key_F2);
        typeInto(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The delegate hands the value over once the event loop turns.
        QTRY_VERIFY(!grid->indexWidget(grid->currentIndex()));
        QCoreApplication::processEvents();
    }
};

// The list is taken by value, so the caller's list is untouched. filters() sorts only when no
// order is picked, so those rows do not depend on the grid's order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

}  // namespace

class TestFrmTkcx : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void corrections_data();
    void corrections();
    void correctionNeverRepeatsARow();
    void refusedStatementEmptiesTheGrid();
    void reportHoldsEveryRowOfTheLastQuery();
    void printHoldsTheGridsRowsAsCorrected();
};

void TestFrmTkcx::filters_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // An order is typed only when trimming changes it. Otherwise it is picked, and a null order
    // means the box is left alone.
    QTest::addColumn<QString>("order");   // picked from the list; with blanks around it, typed
    QTest::addColumn<QStringList>("expected");   // sorted when there is no order
    // no is a null string meaning "leave this filter alone", which is not the same as the empty
    // department in a later row.
    const QString no;
    const QDate none;
    const QDate first(2024, 3, 1), last(2024, 3, 31);
    // r7 is added in filters() itself, so the unfiltered grid shows seven rows.
    QTest::newRow("none") << no << no << no << none << none << no
                          << QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    QTest::newRow("department") << QStringLiteral("A座") << no << no << none << none << no
                                << QStringList{"r1", "r2", "r5"};
    QTest::newRow("empty department") << QStringLiteral("") << no << no << none << none << no << QStringList{"r4"};
    QTest::newRow("name") << no << QStringLiteral("张三") << no << none << none << no << QStringList{"r1", "r5"};
    QTest::newRow("card") << no << no << card(2) << none << none << no << QStringList{"r3"};
    // r2 falls on the first day of the range and r3 on the last, and both are kept; r5 before the
    // range and r4 after it are dropped.
    QTest::newRow("days include both ends") << no << no << no << first << last << no
                                            << QStringList{"r1", "r2", "r3", "r6"};
    QTest::newRow("one day") << no << no << no << QDate(2024, 3, 5) << QDate(2024, 3, 5) << no
                             << QStringList{"r1", "r6"};
    // A first day after the last day yields no rows; the bounds are not swapped.
    QTest::newRow("days reversed") << no << no << no << last << first << no << QStringList{};
    // r5 matches the department, name and card but falls before the range, leaving r1.
    QTest::newRow("all four") << QStringLiteral("A座") << QStringLiteral("张三") << card(3) << first << last << no
                              << QStringList{"r1"};
    // r7's Null department and name sort first.
    QTest::newRow("by 部门") << no << no << no << none << none << QStringLiteral("部门")
                           << QStringList{"r7", "r4", "r2", "r5", "r1", "r3", "r6"};
    QTest::newRow("by 姓名") << no << no << no << none << none << QStringLiteral("姓名")   // by pinyin
                           << QStringList{"r7", "r2", "r6", "r3", "r5", "r1", "r4"};
    QTest::newRow("by 卡号") << no << no << no << none << none << QStringLiteral("卡号")
                           << QStringList{"r2", "r3", "r1", "r5", "r4", "r6", "r7"};
    QTest::newRow("by 地址") << no << no << no << none << none << QStringLiteral("地址")
                           << QStringList{"r7", "r3", "r1", "r6", "r4", "r5", "r2"};
    QTest::newRow("by 日期, one day") << no << no << no << QDate(2024, 3, 5) << QDate(2024, 3, 5)
                                   << QStringLiteral("日期") << QStringList{"r1", "r6"};
    // The blanks do not stop the date order, with r5 earliest and r7, far later, last.
    QTest::newRow("by 日期 typed with blanks") << no << no << no << none << none << QStringLiteral(" 日期  ")
                                             << QStringList{"r5", "r2", "r1", "r6", "r3", "r4", "r7"};
}

void TestFrmTkcx::filters()
{
    QFETCH(QString, department);
    QFETCH(QString, name);
    QFETCH(QString, card);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);
    TestHome home;
    ScriptedPrompter prompter;
    // With the clock frozen, the date boxes open on the first of the frozen month and on the
    // frozen day, which the checks below rely on.
    Clock::freeze(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    seed(home);
    // r7 has a Null department and a null name, unlike r4's empty department.
    removed(home, QVariant(), QString(), QStringLiteral("000006"), 1, QStringLiteral("2030-01-01"), QStringLiteral("r7"));
    Window win;
    QCOMPARE(win.physical().size(), 7);
    QCOMPARE(win.date("DTP1")->date(), QDate(2024, 3, 1));
    QCOMPARE(win.date("DTP2")->date(), QDate(2024, 3, 15));
    QCOMPARE(win.combo("Combo1")->currentText(), QStringLiteral("排序方式"));
    win.check(4);   // a label toggles its box; twice leaves it as it was
    win.check(4);
    QVERIFY(!child<QCheckBox>(win.w, "Ch_3")->isChecked());
    win.combo("Cbm")->setFocus();   // the list is read when the box is first used
    // The department list counts distinct values, including the empty one but not Null.
    QCOMPARE(win.combo("Cbm")->count(), 3);   // A座, B座 and the empty name; no Null

    win.filter(0, "Cbm", department);
    win.filter(1, "Cxm", name);
    win.filter(2, "Ckh", card);
    if (first.isValid())
        win.days(first, last);
    if (order.trimmed() != order)
        typeInto(win.combo("Combo1"), order);
    else if (!order.isNull())
        QVERIFY(pick(win.combo("Combo1"), order));
    win.click("Command1");
    // A shown message would mean the query was refused, so the test prints it on failure.
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.last()));
    QCOMPARE(order.isNull() ? sorted(win.physical()) : win.physical(), expected);
}

void TestFrmTkcx::corrections_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // The string "<null>" is how column() renders SQL NULL, and the grid cell then reads as empty.
    QTest::addColumn<QString>("stored");   // null: refused, the row keeps its value
    const QString refused;
    QTest::newRow("大厦") << 0 << QStringLiteral("部门") << QStringLiteral("C座 2") << QStringLiteral("C座 2");
    // Stored text keeps the rule of every stored box.
    QTest::newRow("姓名 of 256 characters") << 1 << QStringLiteral("姓名") << QString(256, u'x') << refused;
    // The right-to-left override character is refused like over-long text.
    QTest::newRow("大厦 with a right-to-left override") << 0 << QStringLiteral("部门") << QStringLiteral("A\u202E座") << refused;
    QTest::newRow("卡号 of five digits") << 2 << QStringLiteral("卡号") << QStringLiteral("12345") << refused;
    QTest::newRow("地址 100") << 4 << QStringLiteral("地址") << QStringLiteral("100") << refused;
    QTest::newRow("锁一状态 4") << 5 << QStringLiteral("ctrl_state1") << QStringLiteral("4") << refused;
    // A short time is stored padded to hours, minutes and seconds.
    QTest::newRow("开始时间 short") << 7 << QStringLiteral("开始时间") << QStringLiteral("8:30") << QStringLiteral("08:30:00");
    QTest::newRow("截止时间 25 h") << 8 << QStringLiteral("截止时间") << QStringLiteral("25:00:00") << refused;
    // An empty weekday is stored as NULL, while an empty removal date in the row for column 13 is
    // refused.
    QTest::newRow("开始星期 none") << 9 << QStringLiteral("开始星期") << QStringLiteral("") << QStringLiteral("<null>");
    QTest::newRow("截止日期 30 Feb") << 12 << QStringLiteral("截止日期") << QStringLiteral("2024-02-30") << refused;
    QTest::newRow("退卡日期 none") << 13 << QStringLiteral("日期") << QStringLiteral("") << refused;
    // An unpadded date is stored with two-digit month and day.
    QTest::newRow("退卡日期") << 13 << QStringLiteral("日期") << QStringLiteral("2024-3-9") << QStringLiteral("2024-03-09");
}

void TestFrmTkcx::corrections()
{
    QFETCH(int, column);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestHome home;
    ScriptedPrompter prompter;
    seed(home);
    Window win;
    // Ordering by card puts r2, which holds card(1), in grid row 0.
    QVERIFY(pick(win.combo("Combo1"), QStringLiteral("卡号")));
    win.click("Command1");   // r2 comes first
    // The field is quoted as an identifier, so Chinese and ctrl_state names both work.
    const QString sql = QStringLiteral("SELECT \"%1\" FROM dfaka ORDER BY rowid").arg(field);
    QStringList expected = CardQueryRows::column(home, sql);
    const QString shownBefore = win.grid->model()->index(0, column).data().toString();
    win.correct(0, column, typed);
    // A refusal shows exactly one prompt; an accepted value shows none.
    QCOMPARE(prompter.shown.size(), stored.isNull() ? 1 : 0);
    if (!stored.isNull())
        expected[1] = stored;   // r2's row, and no other
    QCOMPARE(CardQueryRows::column(home, sql), expected);
    QCOMPARE(win.grid->model()->index(0, column).data().toString(),
             stored.isNull() ? shownBefore : stored == QStringLiteral("<null>") ? QString() : stored);
}

void TestFrmTkcx::correctionNeverRepeatsARow()
{
    TestHome home;
    ScriptedPrompter prompter;
    // 600 rows are more than the model fetches at once, which canFetchMore confirms below.
    // Departments cycle through 楼0 to 楼8 by i % 9.
    for (int i = 1; i <= 600; ++i)
        removed(home, QStringLiteral("楼%1").arg(i % 9), QStringLiteral("业主%1").arg(i), card(i), i % 100,
                QStringLiteral("2024-03-05"), QStringLiteral("p%1").arg(i));
    Window win;
    QVERIFY(pick(win.combo("Combo1"), QStringLiteral("部门")));
    win.click("Command1");
    QVERIFY(win.grid->model()->canFetchMore({}));
    const QString first = win.grid->model()->index(0, Physical).data().toString();
    // The corrected row moves past every other department in the order while the rest are still
    // being fetched. The checks then show that no row is read twice or lost and that row 0 keeps
    // its edited value.
    win.correct(0, Department, QStringLiteral("楼九"));   // to the end of the order being read
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.last()));
    const QStringList rows = win.physical();
    QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), 600);
    QCOMPARE(rows.size(), 600);
    QCOMPARE(win.grid->model()->index(0, Department).data().toString(), QStringLiteral("楼九"));
    win.click("Command1");   // the next query reads the corrected history
    // A fresh query reads the stored correction, so the row that was first now comes last.
    QCOMPARE(win.physical().last(), first);
}

void TestFrmTkcx::refusedStatementEmptiesTheGrid()
{
    TestHome home;
    ScriptedPrompter prompter;
    seed(home);
    Window win;
    // With the table renamed, the query statement fails. The test expects one prompt beginning
    // 查询失败：, an empty grid, and all 14 columns kept.
    home.exec(QStringLiteral("ALTER TABLE dfaka RENAME TO dfaka_elsewhere"));
    win.click("Command1");
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY2(prompter.last().startsWith(QStringLiteral("查询失败：")), qPrintable(prompter.last()));
    QCOMPARE(win.grid->model()->rowCount(), 0);
    QCOMPARE(win.grid->model()->columnCount(), 14);
}

void TestFrmTkcx::reportHoldsEveryRowOfTheLastQuery()
{
    TestHome home;
    ScriptedPrompter prompter;
    KeptReports reports;
    QStringList expected;
    for (int i = 1; i <= 600; ++i) {
        // i % 28 + 1 keeps every day inside the month, so all 600 rows pass the day filter. The
        // last argument, i % 5, cycles 1, 2, 3, 4, 0.
        removed(home, QStringLiteral("A座"), QStringLiteral("业主%1").arg(i), card(i), i % 100,
                QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("p%1").arg(i), i % 5);
        expected << card(i);
    }
    // This row falls after the range, so its card must appear in neither table nor PDF.
    removed(home, QStringLiteral("A座"), QStringLiteral("外人"), card(999999), 1, QStringLiteral("2024-04-01"), QStringLiteral("p0"));
    Window win;
    win.days(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QVERIFY(pick(win.combo("Combo1"), QStringLiteral("卡号")));
    win.click("Command1");
    // Command2 runs while the grid has not yet fetched every row, and the report must still hold
    // all 600.
    QVERIFY(win.grid->model()->canFetchMore({}));
    win.click("Command2");
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.last()));
    QCOMPARE(reports.shown.size(), 1);
    QCOMPARE(reports.shown.first().report().title, QStringLiteral("退卡信息表"));
    QCOMPARE(column(home, QStringLiteral("SELECT 卡号 FROM dfakapt ORDER BY rowid")), expected);
    // The first five rows carry state codes 1, 2, 3, 4, 0 and are written to dfakapt as the texts
    // listed, with 4 left NULL.
    QCOMPARE(column(home, QStringLiteral("SELECT ctrl_state1 FROM dfakapt ORDER BY rowid LIMIT 5")),
             (QStringList{"进", "出", "禁止", "<null>", "进出"}));
    // For i = 123, 123 % 100 gives 地址 23 and 123 % 5 gives 3, shown as 禁止 for ctrl_state2 too.
    QCOMPARE(column(home, QStringLiteral("SELECT 姓名 || 部门 || 地址 || ctrl_state2 FROM dfakapt WHERE 卡号 = '000123'")),
             QStringList{QStringLiteral("业主123A座23禁止")});
    // The PDF must contain every card in range and the last owner's name, and the out-of-range
    // card is passed as text that should be absent.
    QCOMPARE(pdfMisses(RemovedCardQuery::report(home.db()), home.file(QStringLiteral("drtk.pdf")),
                       expected + QStringList{"业主600"}, {card(999999)}),
             QStringList());
}

void TestFrmTkcx::printHoldsTheGridsRowsAsCorrected()
{
    TestHome home;
    ScriptedPrompter prompter;
    KeptReports reports;
    seed(home);
    Window win;
    win.filter(0, "Cbm", QStringLiteral("A座"));
    QVERIFY(pick(win.combo("Combo1"), QStringLiteral("卡号")));
    // The A座 rows ordered by card are r2, r1 and r5, so the correction lands on r2.
    win.click("Command1");
    win.correct(0, Physical, QStringLiteral("0000000009"));
    win.click("Command2");
    QCOMPARE(reports.shown.size(), 1);
    QCOMPARE(gridColumn(win.grid->model(), Physical), (QStringList{"0000000009", "r1", "r5"}));
    // dfakapt follows the grid's rows and order, including the corrected physical card.
    QCOMPARE(column(home, QStringLiteral("SELECT 部门 || 物理卡号 FROM dfakapt ORDER BY rowid")),
             (QStringList{"A座0000000009", "A座r1", "A座r5"}));
}

QTEST_MAIN(TestFrmTkcx)
#include "tst_frmtkcx.moc"
