// The lock-status monitor against the simulator, on the line's clock.

#include "support/LineHome.h"
#include "support/AppFont.h"

#include "app/ToolWindows.h"
#include "app/Tools.h"
#include "records/FrmssjsN.h"
#include "records/LockMonitor.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QListView>
#include <QStackedWidget>
#include <QTreeView>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The text of one column of the entry whose description is `entry`;
// "(none)" when the list has no such entry.
QString cell(FrmssjsN& w, const QString& entry, int column)
{
    // Scans the details tree's rows from the top and compares column 0 with the full entry text,
    // so "3-2" matches only an entry without a description. The first matching row wins, and
    // column 1 holds the lock state.
    const QAbstractItemModel* m = child<QTreeView>(w, "doorlistDetails")->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == entry)
            return m->index(r, column).data().toString();
    return QStringLiteral("(none)");
}

// Keeps the addresses of the frames that are exactly 3 bytes long with 0x1F as their third byte.
// The tests answer this command as the lock poll, so the result is the order in which controllers
// were polled.
QList<int> polled(const QList<QByteArray>& frames)
{
    QList<int> out;
    for (const QByteArray& f : frames)
        if (f.size() == 3 && quint8(f.at(2)) == 0x1F)
            out << quint8(f.at(0));
    return out;
}

// Counts the frames of at least 3 bytes whose third byte is `command`. Each match adds the bool as
// 1, so 0x1B counts pass requests and 0x02 counts acknowledgements.
int countOf(const QList<QByteArray>& frames, quint8 command)
{
    int n = 0;
    for (const QByteArray& f : frames)
        n += f.size() > 2 && quint8(f.at(2)) == command;
    return n;
}

// Gives the person a fixed department and post, which the pass test later expects in columns 4 and
// 5. The faka row ties the physical card read at `address` to the person's card number.
void seedHolder(TestHome& home, int address, const QString& card, const QString& physical, const QString& name)
{
    home.exec(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务) VALUES (?, ?, '一号楼', '保安')"), {card, name});
    home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号) VALUES (?, ?, ?)"), {address, card, physical});
}

}  // namespace

// Each slot builds its own LineHome, so the doors, people and simulator controllers set up in one
// test never reach another.
class TestFrmssjsN : public QObject {
    Q_OBJECT
private slots:
    void entryTexts_data();
    void entryTexts();
    void pollsInAddressOrderAndListsLocks();
    void openLockAsksForThePass();
    void passIsAcknowledgedAndShown();
    void unrecognisedStateShowsUnknown_data();
    void unrecognisedStateShowsUnknown();
    void badPassRecordsAreNotAcknowledged_data();
    void badPassRecordsAreNotAcknowledged();
    void silentControllerTurnsUnknown();
    void lateRestOfAPassIsNoLockState();
    void viewModes();
    void detailsShowEveryColumnWhole_data();
    void detailsShowEveryColumnWhole();
    void portRefusedClosesTheWindow();
    void lineTroubleIsToldAndTheWatchGoesOn_data();
    void lineTroubleIsToldAndTheWatchGoesOn();
};

// Only a null QVariant leaves out the "*description" part. An all-blank string still counts as a
// description and is kept as it is, so lock 2 at address 7 with "  " gives "7-2*  ".
void TestFrmssjsN::entryTexts_data()
{
    QTest::addColumn<int>("lock");
    QTest::addColumn<QVariant>("description");
    QTest::addColumn<QString>("text");
    QTest::newRow("no description") << 1 << QVariant() << QStringLiteral("7-1");
    QTest::newRow("lock 2") << 2 << QVariant() << QStringLiteral("7-2");
    QTest::newRow("description") << 1 << QVariant(QStringLiteral("大门")) << QStringLiteral("7-1*大门");
    QTest::newRow("blanks are a description") << 2 << QVariant(QStringLiteral("  ")) << QStringLiteral("7-2*  ");
}

void TestFrmssjsN::entryTexts()
{
    QFETCH(int, lock);
    QFETCH(QVariant, description);
    QFETCH(QString, text);
    // Address 7 is passed for every row, so the rows vary only the lock number and the
    // description.
    QCOMPARE(LockMonitor::entryText(7, lock, description), text);
}

void TestFrmssjsN::pollsInAddressOrderAndListsLocks()
{
    // The rows are inserted in the order 5, 2, 7, but the poll is expected to run 2, 5, 7 and then
    // wrap back to 2.
    LineHome h;  // on the terminal, end to end
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, namedr1, dtype1) VALUES (5, '东门', '玻')"));
    h.home.exec(QStringLiteral("INSERT INTO doors (地址) VALUES (2)"));
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (7, '木', '铁')"));
    for (int a : {2, 5, 7})
        h.sim.addController(a);
    // The same two durations are used in most tests. The late-reply test cuts the second one to
    // 300 ms, under the simulator's 450 ms gap, which shows it bounds the wait for a reply.
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(w.portOpened());
    // A fourth poll frame is needed before `first(4)` is safe and before the wrap back to address
    // 2 can be seen.
    QVERIFY(LineHome::settle(10000, [&] { return polled(h.sim.frames()).size() >= 4; }));
    QCOMPARE(polled(h.sim.frames()).first(4), (QList<int>{2, 5, 7, 2}));
    const QAbstractItemModel* m = child<QTreeView>(w, "doorlistDetails")->model();
    // Address 2 has no dtype columns and gets no entry, and address 5 has only dtype1 and so gets
    // a single entry. This leaves three rows, with address 5 first.
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("5-1*东门"));
    QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("7-1"));
    QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("7-2"));
    QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("进出时间"));
    // The poll answers reach the list, and the simulator's default answer makes lock 2 at address
    // 7 read 关.
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("7-2"), 1) == QStringLiteral("关"); }));
}

void TestFrmssjsN::openLockAsksForThePass()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (1, '木', '铁')"));
    // Only the first lock is forced open, so the second must still read 关 once the first shows 开.
    h.sim.addController(1).force[0] = Controller::Force::Open;
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("1-1"), 1) == QStringLiteral("开"); }));
    QCOMPARE(cell(w, QStringLiteral("1-2"), 1), QStringLiteral("关"));
    // An open lock alone makes the monitor send a 0x1B request.
    QVERIFY(LineHome::settle(10000, [&] { return countOf(h.sim.frames(), 0x1B) > 0; }));
    // No pass waited: nothing acknowledged, nothing shown.
    QCOMPARE(countOf(h.sim.frames(), 0x02), 0);
    QCOMPARE(cell(w, QStringLiteral("1-1"), 2), QString());
}

void TestFrmssjsN::passIsAcknowledgedAndShown()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (3, '木', '铁')"));
    seedHolder(h.home, 3, QStringLiteral("000123"), QStringLiteral("0012345678"), QStringLiteral("张三"));
    Controller& c = h.sim.addController(3);
    FrmssjsN w(nullptr, 100ms, 3000ms);
    // `pass` queues a card read with code 3. The traced results show code 3 as 进门 and code 4 as
    // 出门, both on entry 3-2.
    QVERIFY(c.pass(QStringLiteral("0012345678"), 3));
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("3-2"), 3) == QStringLiteral("张三"); }));
    // Column 2 shows the card number from people, not the physical number the controller read.
    QCOMPARE(cell(w, QStringLiteral("3-2"), 2), QStringLiteral("000123"));
    QCOMPARE(cell(w, QStringLiteral("3-2"), 4), QStringLiteral("一号楼"));
    QCOMPARE(cell(w, QStringLiteral("3-2"), 5), QStringLiteral("保安"));
    QCOMPARE(cell(w, QStringLiteral("3-2"), 6), QStringLiteral("进门"));
    QVERIFY(!cell(w, QStringLiteral("3-2"), 7).isEmpty());
    QCOMPARE(cell(w, QStringLiteral("3-1"), 2), QString());
    // The queue drains once the read is taken, and exactly one 0x02 acknowledgement must follow
    // that single pass.
    QVERIFY(LineHome::settle(5000, [&] { return c.passes.isEmpty(); }));
    QCOMPARE(countOf(h.sim.frames(), 0x02), 1);

    // The same card going out through the same lock: the entry follows.
    QVERIFY(c.pass(QStringLiteral("0012345678"), 4));
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("3-2"), 6) == QStringLiteral("出门"); }));
    // A card nobody holds empties the entry's pass.
    QVERIFY(c.pass(QStringLiteral("0099999999"), 3));
    // Both the card column and the name column must go blank for a card with no faka row.
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("3-2"), 2) == QString(); }));
    QCOMPARE(cell(w, QStringLiteral("3-2"), 3), QString());
    // A holder that cannot be looked up is told in the window, not taken for nobody.
    h.home.exec(QStringLiteral("ALTER TABLE people RENAME TO elsewhere"));
    QVERIFY(c.pass(QStringLiteral("0012345678"), 3));
    QVERIFY(LineHome::settle(10000, [&] { return child<QLabel>(w, "lineState")->text().contains(QStringLiteral("数据库操作失败")); }));
}

void TestFrmssjsN::unrecognisedStateShowsUnknown_data()
{
    QTest::addColumn<QByteArray>("answer");
    // Each row replaces a good poll answer. The entry must then turn to "?" and not keep its last
    // state.
    QTest::newRow("unknown state code") << hex("0133");
    // Lock 1 open in its first two bytes, but not this controller's answer alone.
    QTest::newRow("a byte too many") << hex("012400");
}

void TestFrmssjsN::unrecognisedStateShowsUnknown()
{
    QFETCH(QByteArray, answer);
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (1, '木', '铁')"));
    Controller& c = h.sim.addController(1);
    // The baseline answer 0122 is expected to read as both locks 关. This gives a known state
    // before the answer is swapped.
    c.answers[0x1F] = hex("0122");
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("1-1"), 1) == QStringLiteral("关"); }));
    c.answers[0x1F] = answer;
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("1-1"), 1) == QStringLiteral("?"); }));
    QCOMPARE(cell(w, QStringLiteral("1-2"), 1), QStringLiteral("?"));
    // A further 300 ms of polling lets a wrongly read open lock show up as a 0x1B request, and
    // none may appear.
    LineHome::settle(300);
    QCOMPARE(countOf(h.sim.frames(), 0x1B), 0);
}

void TestFrmssjsN::badPassRecordsAreNotAcknowledged_data()
{
    QTest::addColumn<QByteArray>("record");
    // These rows are 9 bytes with 05 as the third byte, 8 bytes, and 10 bytes, and the last row is
    // no reply at all. The monitor must reject every one of them.
    QTest::newRow("code 5") << hex("0108050012345678" "01");
    QTest::newRow("short") << hex("0108040012345678");
    // More than one record's bytes: another answer ran into this one.
    QTest::newRow("ten bytes") << hex("0108040012345678" "0101");
    QTest::newRow("none within the wait") << QByteArray();
}

void TestFrmssjsN::badPassRecordsAreNotAcknowledged()
{
    QFETCH(QByteArray, record);
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (1, '木')"));
    seedHolder(h.home, 1, QStringLiteral("000123"), QStringLiteral("0012345678"), QStringLiteral("张三"));
    Controller& c = h.sim.addController(1);
    // The answer 0124 keeps lock 1 open, so the monitor asks for a pass on every round.
    c.answers[0x1F] = hex("0124");
    c.answers[0x1B] = record;
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(LineHome::settle(10000, [&] { return countOf(h.sim.frames(), 0x1B) >= 1; }));
    // After at most the wait for the pass the poll goes on.
    QVERIFY(LineHome::settle(15000, [&] { return countOf(h.sim.frames(), 0x1B) >= 2; }));
    QCOMPARE(countOf(h.sim.frames(), 0x02), 0);
    QCOMPARE(cell(w, QStringLiteral("1-1"), 2), QString());
    // A rejected record leaves the lock state from the poll untouched.
    QCOMPARE(cell(w, QStringLiteral("1-1"), 1), QStringLiteral("开"));
}

void TestFrmssjsN::lateRestOfAPassIsNoLockState()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (3, '木', '铁'), (4, '木', '铁')"));
    Controller& three = h.sim.addController(3);
    h.sim.addController(4);
    // The pass reply comes 3 bytes first and the rest after its wait: the
    // rest begins 04 44, which read as controller 4's answer to PollLocks
    // would say both its locks are open.
    three.behaviour.splitAt = 3;
    three.behaviour.splitGapMs = 450;
    // The card digits are chosen so that the bytes arriving late begin 04 44.
    QVERIFY(three.pass(QStringLiteral("0444000000"), 1));
    // With a 300 ms wait, the 450 ms gap makes the rest of the reply arrive after the monitor has
    // moved on to poll controller 4.
    FrmssjsN w(nullptr, 100ms, 300ms);
    QStringList states;
    // Records each distinct pair of controller 4's states, so even a brief 开 between two 关 states
    // is kept.
    QObject::connect(child<QTreeView>(w, "doorlistDetails")->model(), &QAbstractItemModel::dataChanged, &w, [&] {
        const QString s = cell(w, QStringLiteral("4-1"), 1) + cell(w, QStringLiteral("4-2"), 1);
        if (states.isEmpty() || states.last() != s)
            states << s;
    });
    // Three pass requests give the stray bytes several chances to be misread.
    QVERIFY(LineHome::settle(15000, [&] { return countOf(h.sim.frames(), 0x1B) >= 3; }));
    LineHome::settle(300);
    QVERIFY2(!states.join(QLatin1Char('|')).contains(QStringLiteral("开")), qPrintable(states.join(QLatin1Char('|'))));
    QCOMPARE(countOf(h.sim.frames(), 0x02), 0);
    // The split pass was never acknowledged, so the simulator still holds it.
    QCOMPARE(three.passes.size(), 1);
}

void TestFrmssjsN::silentControllerTurnsUnknown()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (4, '木')"));
    Controller& c = h.sim.addController(4);
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("4-1"), 1) == QStringLiteral("关"); }));
    c.behaviour.silent = true;
    // A controller that stops answering must turn to "?", and it must return to 关 once it answers
    // again.
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("4-1"), 1) == QStringLiteral("?"); }));
    c.behaviour.silent = false;
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("4-1"), 1) == QStringLiteral("关"); }));
}

void TestFrmssjsN::viewModes()
{
    LineHome h(LineHome::Wire::Memory);
    // The long first description tests that an item grows to fit its text and that the items do
    // not overlap.
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, namedr1, namedr2, dtype1, dtype2) "
                               "VALUES (4, '阳光大厦一号楼东侧停车场大门', '西门', '木', '铁')"));
    FrmssjsN w(nullptr, 100ms, 3000ms);
    w.show();
    auto* views = w.findChild<QStackedWidget*>();
    auto* list = child<QListView>(w, "doorlist");
    using M = FrmssjsN::Mode;
    // Every description whole, none over its neighbour.
    for (M mode : {M::Icons, M::SmallIcons, M::List}) {
        w.setMode(mode);
        QTest::qWait(50);
        const QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QRect cell = list->visualRect(m->index(r, 0));
            const int text = list->fontMetrics().horizontalAdvance(m->index(r, 0).data().toString());
            QVERIFY2(cell.width() >= text + (mode == M::Icons ? 0 : list->iconSize().width()),
                     qPrintable(QStringLiteral("mode %1 row %2").arg(int(mode)).arg(r)));
            for (int o = r + 1; o < m->rowCount(); ++o)
                QVERIFY(!cell.intersects(list->visualRect(m->index(o, 0))));
        }
    }
    // Column 0 of the details view must fit the entry text plus 16 pixels for the icon.
    auto* details = child<QTreeView>(w, "doorlistDetails");
    for (int r = 0; r < details->model()->rowCount(); ++r)
        QVERIFY(details->columnWidth(0) >= details->fontMetrics().horizontalAdvance(details->model()->index(r, 0).data().toString()) +
                                               16);   // the small lock icon
    // Toolbar keys and menu entries alike.
    const QList<std::pair<const char*, M>> cases{{"detail", M::Details}, {"list", M::List}, {"smallico", M::SmallIcons},
                                                 {"details", M::Details}, {"smico", M::SmallIcons}, {"ico", M::Icons}};
    for (const auto& [action, mode] : cases) {
        w.findChild<QAction*>(QString::fromLatin1(action))->trigger();
        QCOMPARE(w.mode(), mode);
        // The stacked widget must show the details tree in Details mode and only then.
        QCOMPARE(views->currentWidget()->objectName() == QLatin1String("doorlistDetails"), mode == M::Details);
    }
}

void TestFrmssjsN::detailsShowEveryColumnWhole_data()
{
    // Must add a qreal column named "points", since the test fetches it.
    AppFont::sizes();
}

void TestFrmssjsN::detailsShowEveryColumnWhole()
{
    QFETCH(qreal, points);
    // Kept alive for the whole test body, so the window below is built while it is in force.
    const AppFont::Sized font(points);
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (3, '木', '铁')"));
    // The long name and department make columns 3 and 4 the widest content.
    h.home.exec(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务) VALUES ('000123', '欧阳建国', "
                               "'阳光花园小区十二号楼', '物业经理')"));
    h.home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号) VALUES (3, '000123', '0012345678')"));
    Controller& c = h.sim.addController(3);
    FrmssjsN w(nullptr, 100ms, 3000ms);
    w.setMode(FrmssjsN::Mode::Details);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(c.pass(QStringLiteral("0012345678"), 3));
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("3-2"), 4) == QStringLiteral("阳光花园小区十二号楼"); }));
    QTest::qWait(50);
    auto* details = child<QTreeView>(w, "doorlistDetails");
    const QRect screen = w.screen()->availableGeometry();
    QVERIFY(w.width() <= screen.width() && w.height() <= screen.height());
    // The window must fit the screen's available area while still being at least 760 pixels wide.
    QVERIFY(w.width() >= 760);
    const QAbstractItemModel* m = details->model();
    // This is the right edge of column 7, the last column, measured in viewport coordinates.
    const int right = details->header()->sectionViewportPosition(7) + details->columnWidth(7);
    // Every column whole: none cut with an ellipsis, none beyond the view.
    for (int col = 0; col < m->columnCount(); ++col) {
        QVERIFY2(details->columnWidth(col) >= details->header()->sectionSizeHint(col), qPrintable(QString::number(col)));
        // The call goes through a QAbstractItemView pointer because QTreeView makes its override
        // of sizeHintForColumn protected. The base class declares it public, so the call compiles
        // there.
        const QAbstractItemView* asView = details;
        QVERIFY2(details->columnWidth(col) >= asView->sizeHintForColumn(col), qPrintable(m->index(0, col).data().toString()));
    }
    // The right-edge check applies only when the window is narrower than the screen.
    if (w.width() < screen.width())
        QVERIFY2(right <= details->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(details->viewport()->width())));
}

void TestFrmssjsN::portRefusedClosesTheWindow()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (4, '木')"));
    LinePort holder;
    // A second LinePort holds the line open, so the window's own open must be refused.
    QVERIFY(holder.open(Session::lineParams()).ok());
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(!w.portOpened());
    // Exactly one prompt is expected at this point, saying that the port is busy in another window
    // of the program.
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("串口没有打开：串口正被本程序的其他窗口使用，请等那个窗口的通信结束或关闭它之后再试！")});
    // The menu's tool opens no window then.
    QVERIFY(!ToolWindows::create(Tools::kMonitor, nullptr));
    // The refused create adds a second prompt to the one already shown.
    QCOMPARE(h.prompts.shown.size(), 2);
}

void TestFrmssjsN::lineTroubleIsToldAndTheWatchGoesOn_data()
{
    // Must supply a bool column named "terminal", which picks a terminal wire or a memory wire for
    // each row.
    lineTroubleRows();
}

void TestFrmssjsN::lineTroubleIsToldAndTheWatchGoesOn()
{
    QFETCH(bool, terminal);
    LineHome h(terminal ? LineHome::Wire::Terminal : LineHome::Wire::Memory);
    // Three controllers with two locks each give six entries, and all of them must turn to "?"
    // when the line fails.
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (1, '木', '铁'), (2, '木', '铁'), (3, '木', '铁')"));
    seedHolder(h.home, 3, QStringLiteral("000123"), QStringLiteral("0012345678"), QStringLiteral("张三"));
    for (int a : {1, 2})
        h.sim.addController(a);
    Controller& c = h.sim.addController(3);
    FrmssjsN w(nullptr, 100ms, 3000ms);
    QVERIFY(LineHome::settle(10000, [&] { return cell(w, QStringLiteral("3-2"), 1) == QStringLiteral("关"); }));
    // The lambdas give the helper the line-state text, the number of poll frames so far, an
    // assertion that every entry shows "?", and a check that the pass has reached entry 3-2.
    troubleTheLine(
        h, c, QStringLiteral("0012345678"), 3, [&] { return child<QLabel>(w, "lineState")->text(); },
        [&] { return polled(h.sim.frames()).size(); },
        [&] {
            for (const char* entry : {"1-1", "1-2", "2-1", "2-2", "3-1", "3-2"})
                QCOMPARE(cell(w, QString::fromLatin1(entry), 1), QStringLiteral("?"));
        },
        [&] { return cell(w, QStringLiteral("3-2"), 3) == QStringLiteral("张三"); });
}

// Builds the QApplication and runs every private slot in TestFrmssjsN.
QTEST_MAIN(TestFrmssjsN)
#include "tst_frmssjsn.moc"
