// The lock settings window against the simulator: the doors rows it
// writes, the status it lists, the delays and the initialisation it sends.

#include "support/OperatorInput.h"
#include "db/DoorAddresses.h"
#include "support/LineHome.h"

#include "doors/ControllerStatus.h"
#include "doors/DoorsTable.h"
#include "doors/Frmdoors.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// Holds one lock settings window and finds its controls by object name. In tick, name and delay,
// index 0 is lock 1 and index 1 is lock 2. Opt(0) to Opt(2) are lock 1's kind options and Opt(3)
// to Opt(5) are lock 2's, as the default checks in opensWithDefaults show.
struct Window {
    // Built together with the Window, so doors rows a test inserts beforehand are in the address
    // list from the start. Each test declares its LineHome before its Window, so the window is
    // destroyed before the home and line it used.
    std::unique_ptr<Frmdoors> w = std::make_unique<Frmdoors>();

    template <typename T>
    T* get(const QString& name) const
    {
        T* c = w->findChild<T*>(name);
        // A renamed or missing control stops the whole run here with its name, instead of a test
        // dereferencing null.
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    QComboBox* cdoor() const { return get<QComboBox>(QStringLiteral("Cdoor")); }
    QCheckBox* tick(int lock) const { return get<QCheckBox>(QStringLiteral("Clkn1(%1)").arg(lock)); }
    QLineEdit* name(int lock) const { return get<QLineEdit>(QStringLiteral("drnam(%1)").arg(lock)); }
    QLineEdit* delay(int lock) const { return get<QLineEdit>(QStringLiteral("second2(%1)").arg(lock)); }
    QRadioButton* opt(int i) const { return get<QRadioButton>(QStringLiteral("Opt(%1)").arg(i)); }
    QListWidget* list() const { return get<QListWidget>(QStringLiteral("ListView1")); }
    // The tests' prompts show what each button does: Cmdadd adds, Command4 modifies, cmddel
    // deletes, Cmdtest initialises and Command1 changes delays.
    void click(const char* button) const { get<QPushButton>(QLatin1String(button))->click(); }

    // Reads the address box's items in display order, so tests can check both the sorting and that
    // add and delete refresh the list.
    QStringList addresses() const
    {
        QStringList out;
        for (int i = 0; i < cdoor()->count(); ++i)
            out << cdoor()->itemText(i);
        return out;
    }
    // Reads the status list's texts in order, one entry per status line.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    // The operator picks an address from the list.
    void pick(const QString& address) const { OperatorInput::pickFromList(cdoor(), address); }
    // Ticks are set directly rather than clicked, and no kind option is touched. What is written,
    // checked and sent then depends only on the address and these two ticks.
    void enter(const QString& address, bool lock1, bool lock2) const
    {
        OperatorInput::typeInto(cdoor(), address);
        tick(0)->setChecked(lock1);
        tick(1)->setChecked(lock2);
    }
};

// Reads the row back through DoorsTable::find and stops the run when it is absent, so callers use
// the row without checking.
DoorRow stored(const TestHome& home, int address)
{
    const std::optional<DoorRow> r = DoorsTable::find(home.db(), address).value;
    if (!r)
        qFatal("no doors row %d", address);
    return *r;
}

// Runs a counting query and takes its single value as an int.
int count(const TestHome& home, const QString& sql)
{
    return home.scalar(sql).toInt();
}

}  // namespace

class FrmdoorsTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithDefaults();
    void addWritesTickedLocks();
    void addWithNeitherLockTicked();
    void addressChecks();
    void delayLimitsOfEachKind();
    void emptyDelayTakesTheKindsDefault();
    void modifyGivesTheRowAddingWould();
    void pickShowsStoredLocksAndStatus();
    void failedStatusReadShowsNothing();
    void kindClickReplacesDelay();
    void changeDelaysUnansweredLeavesDoorsAlone_data();
    void changeDelaysUnansweredLeavesDoorsAlone();
    void changeDelaysStoresOnlyAcknowledgedLocks();
    void changeDelaysRefusesWhatCannotBeSent();
    void deleteRemovesControllerAndCards();
    void initialiseSilentControllerSendsNoClearLists();
    void initialiseClearsController();
    void busyPortIsReported();
    void controlsAreDisabledWhileExchanging();
    void resizesInProportion();
};

// Rows inserted as 12 then 3 come back sorted numerically, and the address box starts empty. Both
// locks start ticked with delay 5, no name and the first kind option of each lock checked.
void FrmdoorsTest::opensWithDefaults()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (12, '玻'), (3, '木')"));
    Window win;
    QCOMPARE(win.w->windowTitle(), QStringLiteral("门锁设置"));
    QCOMPARE(win.addresses(), (QStringList{QStringLiteral("3"), QStringLiteral("12")}));
    QCOMPARE(win.cdoor()->currentText(), QString());
    for (int lock = 0; lock < 2; ++lock) {
        QVERIFY(win.tick(lock)->isChecked());
        QCOMPARE(win.delay(lock)->text(), QStringLiteral("5"));
        QVERIFY(win.name(lock)->text().isEmpty());
        // lock * 3 picks Opt(0) and Opt(3), the first option of each lock's group.
        QVERIFY(win.opt(lock * 3)->isChecked());
    }
    QCOMPARE(win.list()->count(), 0);
    // Opening sends nothing.
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

void FrmdoorsTest::addWritesTickedLocks()
{
    LineHome h(LineHome::Wire::Memory);
    Window win;
    // Only lock 1 ticked: lock 2's columns stay Null.
    win.enter(QStringLiteral("5"), true, false);
    // Lock 1's name is stored trimmed (" 大门 " becomes 大门), Opt(2) is stored as 铁, and lock 2's
    // typed name is dropped because lock 2 is unticked.
    OperatorInput::typeInto(win.name(0), QStringLiteral(" 大门 "));
    win.opt(2)->click();
    OperatorInput::typeInto(win.delay(0), QStringLiteral("1.5"));
    OperatorInput::typeInto(win.name(1), QStringLiteral("ignored"));
    win.click("Cmdadd");
    QCOMPARE(h.prompts.last(), QStringLiteral("已经添加完毕"));
    // Success is shown with the exclamation icon, not as a question.
    QCOMPARE(h.prompts.shown.last().icon, Prompter::Icon::Exclamation);
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM doors WHERE 地址 = 5 AND namedr1 = '大门' AND "
                                          "delay1 = 1.5 AND dtype1 = '铁' AND namedr2 IS NULL AND "
                                          "delay2 IS NULL AND dtype2 IS NULL")),
             1);
    QCOMPARE(win.addresses(), QStringList{QStringLiteral("5")});

    // The same address again is refused as a duplicate, and the table still holds the single row.
    win.click("Cmdadd");
    QCOMPARE(h.prompts.last(), QStringLiteral("地址重复,请重设"));
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM doors")), 1);

    // Only lock 2 ticked: lock 1's columns stay Null.
    win.enter(QStringLiteral("6"), false, true);
    // Opt(4) is stored as 木. No delay was typed for lock 2, so its default 5 is stored.
    win.opt(4)->click();
    win.click("Cmdadd");
    QCOMPARE(h.prompts.last(), QStringLiteral("已经添加完毕"));
    const DoorRow r = stored(h.home, 6);
    QVERIFY(r.lock[0].name.isNull() && r.lock[0].delay.isNull() && r.lock[0].kind.isNull());
    QCOMPARE(r.lock[1].kind.toString(), QStringLiteral("木"));
    QCOMPARE(r.lock[1].delay.toDouble(), 5.0);
    // Adding sends nothing.
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

// With neither lock ticked, lock 1 is still written with the name and delay as typed and an empty,
// non-Null kind, while lock 2 stays all Null. This matches the neither-ticked case of
// DoorsTable::rowFromEntries.
void FrmdoorsTest::addWithNeitherLockTicked()
{
    LineHome h(LineHome::Wire::Memory);
    Window win;
    win.enter(QStringLiteral("8"), false, false);
    OperatorInput::typeInto(win.name(0), QStringLiteral("边门"));
    OperatorInput::typeInto(win.delay(0), QStringLiteral("3"));
    win.opt(5)->click();
    win.click("Cmdadd");
    QCOMPARE(h.prompts.last(), QStringLiteral("已经添加完毕"));
    const DoorRow r = stored(h.home, 8);
    QCOMPARE(r.lock[0].name.toString(), QStringLiteral("边门"));
    QCOMPARE(r.lock[0].delay.toDouble(), 3.0);
    QVERIFY(!r.lock[0].kind.isNull());
    QCOMPARE(r.lock[0].kind.toString(), QString());
    QVERIFY(r.lock[1].name.isNull() && r.lock[1].delay.isNull() && r.lock[1].kind.isNull());

    // Picked later: lock 1 ticked, its kind options as they were.
    win.opt(1)->setChecked(true);
    // The stored kind is empty, so picking leaves the kind options alone: Opt(1), set just before,
    // stays checked. Lock 1 is ticked because its row has columns, and delay 3 comes back. Lock 2
    // has none, so it is unticked with the default 5.
    win.pick(QStringLiteral("8"));
    QVERIFY(win.tick(0)->isChecked());
    QVERIFY(win.opt(1)->isChecked());
    QCOMPARE(win.delay(0)->text(), QStringLiteral("3"));
    QVERIFY(!win.tick(1)->isChecked());
    QCOMPARE(win.delay(1)->text(), QStringLiteral("5"));
}

// Add, modify, initialise and change delays all check the address before anything else. A blank
// address asks for one, and 100 is refused as over the 99 limit.
void FrmdoorsTest::addressChecks()
{
    LineHome h(LineHome::Wire::Memory);
    Window win;
    win.enter(QStringLiteral("  "), true, true);
    for (const char* b : {"Cmdadd", "Command4", "Cmdtest", "Command1"}) {
        win.click(b);
        QCOMPARE(h.prompts.last(), QStringLiteral("请输入地址!"));
    }
    win.enter(QStringLiteral("100"), true, true);
    for (const char* b : {"Cmdadd", "Command4", "Cmdtest", "Command1"}) {
        win.click(b);
        QCOMPARE(h.prompts.last(), QStringLiteral("地址<=99，请重输"));
    }
    // Delete takes its own path. It asks for confirmation even for 100, and this first
    // confirmation is answered No.
    h.prompts.answerNext(Prompter::Answer::No);
    win.click("cmddel");
    QCOMPARE(h.prompts.last(), QStringLiteral("确信要删除地址为100的门及其相应的发卡记录吗?"));
    // Deleting an address that has no controller only asks.
    win.click("cmddel");
    QCOMPARE(h.prompts.last(), QStringLiteral("确信要删除地址为100的门及其相应的发卡记录吗?"));
    // With no address at all, delete asks for the address to delete instead of confirming.
    win.enter(QString(), true, true);
    win.click("cmddel");
    QCOMPARE(h.prompts.last(), QStringLiteral("请输入要删除的地址!"));

    // 0 and 99 are both accepted, the two ends of the allowed range.
    for (const char* a : {"0", "99"}) {
        win.enter(QLatin1String(a), true, true);
        win.click("Cmdadd");
        QCOMPARE(h.prompts.last(), QStringLiteral("已经添加完毕"));
    }
    QCOMPARE(DoorAddresses::list(h.home.db()).value, (QList<int>{0, 99}));

    // Neither lock ticked: initialise and change delays ask for one.
    win.enter(QStringLiteral("0"), false, false);
    // Initialise and change delays act on ticked locks, so with none ticked they ask for a lock
    // number before anything is sent.
    win.click("Cmdtest");
    QCOMPARE(h.prompts.last(), QStringLiteral("请选择锁号!"));
    win.click("Command1");
    QCOMPARE(h.prompts.last(), QStringLiteral("请选择锁号!"));

    // Letters never reach the address box.
    OperatorInput::typeInto(win.cdoor(), QString());
    win.cdoor()->setFocus();
    // The box keeps digits only: typing "1a2" leaves "12".
    QTest::keyClicks(win.cdoor(), QStringLiteral("1a2"));
    QCOMPARE(win.cdoor()->currentText(), QStringLiteral("12"));
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

// The iron option Opt(2) limits a delay to 0 to 2 s. Add, modify and change delays all refuse with
// the same iron message and write or send nothing. Initialise is not in the loop;
// initialiseSilentControllerSendsNoClearLists shows it replaces such a delay instead.
void FrmdoorsTest::delayLimitsOfEachKind()
{
    LineHome h(LineHome::Wire::Memory);
    Window win;
    win.enter(QStringLiteral("4"), true, true);
    win.opt(2)->click();
    OperatorInput::typeInto(win.delay(0), QStringLiteral("2.1"));
    for (const char* b : {"Cmdadd", "Command4", "Command1"}) {
        win.click(b);
        QCOMPARE(h.prompts.last(), QStringLiteral("铁门锁延迟时间建议在0到2之间!"));
    }
    // With lock 1 now in range the check reaches lock 2. Its 25.5 breaks the general 0 to 25
    // limit, which has its own message.
    OperatorInput::typeInto(win.delay(0), QStringLiteral("2"));
    OperatorInput::typeInto(win.delay(1), QStringLiteral("25.5"));
    for (const char* b : {"Cmdadd", "Command4", "Command1"}) {
        win.click(b);
        QCOMPARE(h.prompts.last(), QStringLiteral("门锁延迟时间建议在0到25之间!"));
    }
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM doors")), 0);
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());

    // An unticked lock's delay is not tested.
    win.tick(1)->setChecked(false);
    // Only ticked locks are checked, so lock 2's 25.5 does not stop the add once it is unticked.
    win.click("Cmdadd");
    QCOMPARE(h.prompts.last(), QStringLiteral("已经添加完毕"));
    // Clicking Opt(4) resets lock 2's delay to the kind default, so 25 is typed after the click.
    // 25, the upper bound, is accepted by modify and stored.
    win.tick(1)->setChecked(true);
    win.opt(4)->click();
    OperatorInput::typeInto(win.delay(1), QStringLiteral("25"));
    win.click("Command4");
    QCOMPARE(h.prompts.last(), QStringLiteral("已经修改完毕"));
    QCOMPARE(stored(h.home, 4).lock[1].delay.toDouble(), 25.0);
}

void FrmdoorsTest::emptyDelayTakesTheKindsDefault()
{
    LineHome h(LineHome::Wire::Memory);
    // An empty box and a blank one are both replaced, in the window and in the row, by the kind's
    // default: 0.5 for iron on lock 1 and 5 for lock 2's default kind.
    Window win;
    win.enter(QStringLiteral("2"), true, true);
    win.opt(2)->click();
    win.delay(0)->clear();
    OperatorInput::typeInto(win.delay(1), QStringLiteral("  "));
    win.click("Cmdadd");
    QCOMPARE(win.delay(0)->text(), QStringLiteral("0.5"));
    QCOMPARE(win.delay(1)->text(), QStringLiteral("5"));
    QCOMPARE(stored(h.home, 2).lock[0].delay.toDouble(), 0.5);
    QCOMPARE(stored(h.home, 2).lock[1].delay.toDouble(), 5.0);
}

void FrmdoorsTest::modifyGivesTheRowAddingWould()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, namedr1, delay1, dtype1, namedr2, delay2, dtype2, 门号) "
                               "VALUES (7, 'a', 3, '木', 'b', 4, '玻', '七号门')"));
    h.home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (7, '000001'), (7, '000002')"));
    Window win;
    win.enter(QStringLiteral("9"), true, true);
    win.click("Command4");
    // Modify refuses an address with no doors row instead of creating one.
    QCOMPARE(h.prompts.last(), QStringLiteral("地址不存在,请重设"));

    // Enters the same data for any address, so an existing row (7, modified) and a new one (8,
    // added) can be compared.
    auto fill = [&](const QString& address) {
        win.enter(address, true, false);
        OperatorInput::typeInto(win.name(0), QStringLiteral("新描述"));
        win.opt(0)->click();
        OperatorInput::typeInto(win.delay(0), QStringLiteral("6.5"));
        OperatorInput::typeInto(win.name(1), QStringLiteral("gone"));
    };
    fill(QStringLiteral("7"));
    win.click("Command4");
    QCOMPARE(h.prompts.last(), QStringLiteral("已经修改完毕"));
    fill(QStringLiteral("8"));
    win.click("Cmdadd");

    DoorRow modified = stored(h.home, 7);
    DoorRow added = stored(h.home, 8);
    QCOMPARE(modified.doorName.toString(), QStringLiteral("七号门"));
    // Only the address and 门号 may differ between the two rows. Modify keeps 门号, 七号门 here, and
    // writes every other column exactly as add would.
    modified.address = added.address;
    modified.doorName = added.doorName;
    QVERIFY(modified == added);
    // Lock 2 is unticked, so modify replaces its stored kind 玻 with Null rather than keeping it.
    QVERIFY(stored(h.home, 7).lock[1].kind.isNull());
    // Modify leaves the address's card rows in faka.
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM faka WHERE 地址 = 7")), 2);
    // Modifying leaves the address list alone.
    QCOMPARE(win.addresses(), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
}

void FrmdoorsTest::pickShowsStoredLocksAndStatus()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, namedr1, delay1, dtype1, namedr2, delay2, dtype2) "
                               "VALUES (5, '前门', 1.5, '铁', NULL, NULL, NULL)"));
    // The controller's own delay counts differ in source from the doors row. 21 counts show as 1.5
    // s (21 / 14, the factor the services test's delay counts fit), and 0 shows as 0 s even though
    // the row has no lock 2.
    Controller& c = h.sim.addController(5);
    c.lockDelay[0] = 21;
    c.lockDelay[1] = 0;
    h.sim.command(QStringLiteral("records 5 3"));
    // Each frame the simulator receives resets controller 5's clock, so the status reply carries
    // 2010-01-03 08:05:09 whatever the real time. That date shows as Sunday.
    connect(&h.sim, &Simulator::frameReceived, this, [&] {
        h.sim.controller(5)->setClock(QDateTime(QDate(2010, 1, 3), QTime(8, 5, 9)));
    });
    Window win;
    win.pick(QStringLiteral("5"));
    // The lock fields come from the doors row: lock 1 ticked with its name, delay 1.5 and the iron
    // option. Lock 2, all Null, is unticked with the default 5.
    QVERIFY(win.tick(0)->isChecked());
    QCOMPARE(win.name(0)->text(), QStringLiteral("前门"));
    QCOMPARE(win.delay(0)->text(), QStringLiteral("1.5"));
    QVERIFY(win.opt(2)->isChecked());
    QVERIFY(!win.tick(1)->isChecked());
    QCOMPARE(win.delay(1)->text(), QStringLiteral("5"));

    // Picking sends exactly one frame, a status query of the form ControllerFrames::statusQuery
    // builds in the services test.
    QCOMPARE(h.sim.frames(), hexes({"050204"}));
    QCOMPARE(win.lines(), (QStringList{QStringLiteral(" 地  址:5"), QStringLiteral(" 打卡记录数: 3 "),
                                       QStringLiteral(" 锁一延时: 1.5 秒"), QStringLiteral(" 锁二延时: 0 秒"),
                                       QStringLiteral(" 日期:2010-1-3"), QStringLiteral(" 时间:8:05:09"),
                                       QStringLiteral(" 星期:Sunday"), QStringLiteral(" 版本号:2.10")}));
    // Every status line gets an icon.
    for (int i = 0; i < win.list()->count(); ++i)
        QVERIFY(!win.list()->item(i)->icon().isNull());
    // A successful read shows no prompt at all.
    QVERIFY(h.prompts.shown.isEmpty());

    // Clicking the iron option now is the operator's: its default replaces 1.5.
    win.opt(2)->click();
    // The pick set Opt(2) without replacing the stored 1.5. A real click by the operator does
    // replace it with iron's default.
    QCOMPARE(win.delay(0)->text(), QStringLiteral("0.5"));
}

// A silent controller leaves the list empty, not holding controller 5's eight lines, and no prompt
// is shown.
void FrmdoorsTest::failedStatusReadShowsNothing()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (5, '玻'), (6, '玻')"));
    h.sim.addController(5);
    h.sim.addController(6).behaviour.silent = true;
    Window win;
    win.pick(QStringLiteral("5"));
    QCOMPARE(win.list()->count(), 8);
    win.pick(QStringLiteral("6"));
    QCOMPARE(win.list()->count(), 0);
    QVERIFY(h.prompts.shown.isEmpty());

    // An address not in doors: both locks unticked, no status read.
    h.sim.clearFrames();
    // 42 is put into the box by hand, so it has no doors row. Picking it resets both locks to
    // unticked with their first kind option and sends no status query.
    win.cdoor()->addItem(QStringLiteral("42"));
    win.pick(QStringLiteral("42"));
    QVERIFY(!win.tick(0)->isChecked() && !win.tick(1)->isChecked());
    QVERIFY(win.opt(0)->isChecked() && win.opt(3)->isChecked());
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

void FrmdoorsTest::kindClickReplacesDelay()
{
    LineHome h(LineHome::Wire::Memory);
    Window win;
    // Each click on a kind option replaces that lock's delay with the kind's default, whatever was
    // typed. Iron gives 0.5, and the other two give 5. Lock 1's box is untouched.
    OperatorInput::typeInto(win.delay(1), QStringLiteral("9"));
    win.opt(5)->click();
    QCOMPARE(win.delay(1)->text(), QStringLiteral("0.5"));
    win.opt(3)->click();
    QCOMPARE(win.delay(1)->text(), QStringLiteral("5"));
    win.opt(4)->click();
    QCOMPARE(win.delay(1)->text(), QStringLiteral("5"));
    QCOMPARE(win.delay(0)->text(), QStringLiteral("5"));
}

// Silent, or late (it may have taken the delay): the row keeps its delays.
void FrmdoorsTest::changeDelaysUnansweredLeavesDoorsAlone_data()
{
    // The messages column holds the prompts expected in order, one per lock.
    QTest::addColumn<int>("delayMs");  // -1: silent
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("silent") << -1 << QStringList{QStringLiteral(" 锁一通讯出错"), QStringLiteral(" 锁二通讯出错")};
    // %1 is filled with the lock's name, so each lock gets its own late message.
    const QString late = QStringLiteral("5号门的应答迟到了，修改%1延迟时间的命令可能已经执行，也可能没有，请检查后再试一次！");
    QTest::newRow("late") << 2500 << QStringList{late.arg(QStringLiteral("锁一")), late.arg(QStringLiteral("锁二"))};
}

void FrmdoorsTest::changeDelaysUnansweredLeavesDoorsAlone()
{
    QFETCH(int, delayMs);
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, delay1, dtype1, delay2, dtype2) VALUES (5, 3, '玻', 4, '玻')"));
    // A negative delayMs means the controller never answers. max keeps the reply delay at 0 in
    // that case.
    h.sim.addController(5).behaviour = Behaviour{.silent = delayMs < 0, .delayMs = std::max(0, delayMs)};
    Window win;
    win.enter(QStringLiteral("5"), true, true);
    OperatorInput::typeInto(win.delay(0), QStringLiteral("1"));
    OperatorInput::typeInto(win.delay(1), QStringLiteral("2"));
    // Both ticked locks get their frame even though neither is answered in time. The row keeps
    // delays 3 and 4, and the first message has no icon.
    win.click("Command1");
    QTEST(h.prompts.texts(), "messages");
    QCOMPARE(h.prompts.shown.at(0).icon, Prompter::Icon::None);
    QCOMPARE(stored(h.home, 5).lock[0].delay.toDouble(), 3.0);
    QCOMPARE(stored(h.home, 5).lock[1].delay.toDouble(), 4.0);
    QCOMPARE(h.sim.frames(), hexes({"05050E0E0000", "05051E1C0000"}));
}

void FrmdoorsTest::changeDelaysStoresOnlyAcknowledgedLocks()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, namedr1, delay1, dtype1, delay2, dtype2) "
                               "VALUES (5, 'x', 3, '玻', 4, '玻')"));
    // The controller's counters are kept so the test can see what it applied.
    Controller& c = h.sim.addController(5);
    Window win;
    win.enter(QStringLiteral("5"), true, true);
    OperatorInput::typeInto(win.delay(0), QStringLiteral("0.75"));
    OperatorInput::typeInto(win.delay(1), QStringLiteral("1.25"));
    // The controller falls silent while the operator reads the first box.
    h.prompts.onShow = [&](const Prompter::Message&) { c.behaviour.silent = true; };
    // onShow runs when lock 1's result appears, so lock 1 is acknowledged and lock 2 meets a
    // silent controller. This shows the window sends lock 2's frame only after showing lock 1's
    // message.
    win.click("Command1");
    QCOMPARE(h.prompts.texts(), (QStringList{QStringLiteral("锁一修改完毕"), QStringLiteral(" 锁二通讯出错")}));
    QCOMPARE(h.prompts.shown.at(0).icon, Prompter::Icon::None);
    // Only acknowledged locks are stored. Lock 1 gets 0.75, which reaches the controller as 10
    // counts (10.5 rounded half to even), and its name x is kept. Lock 2 keeps 4 in the row and 70
    // in the controller.
    QCOMPARE(stored(h.home, 5).lock[0].delay.toDouble(), 0.75);
    QCOMPARE(stored(h.home, 5).lock[1].delay.toDouble(), 4.0);
    QCOMPARE(stored(h.home, 5).lock[0].name.toString(), QStringLiteral("x"));
    QCOMPARE(c.lockDelay[0], quint8(10));
    QCOMPARE(c.lockDelay[1], quint8(70));

    // Lock 2 alone, acknowledged: only delay2 changes.
    h.prompts.onShow = {};
    // Reset the hook, the controller and the prompt log, so the texts below hold only this second
    // run.
    c.behaviour.silent = false;
    h.prompts.clear();
    win.tick(0)->setChecked(false);
    win.click("Command1");
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("锁二修改完毕")});
    QCOMPARE(stored(h.home, 5).lock[0].delay.toDouble(), 0.75);
    QCOMPARE(stored(h.home, 5).lock[1].delay.toDouble(), 1.25);
    // 1.25 s becomes 18 counts, 17.5 rounded half to even. Lock 1 is unticked, so its stored 0.75
    // is not touched.
    QCOMPARE(c.lockDelay[1], quint8(18));
}

void FrmdoorsTest::changeDelaysRefusesWhatCannotBeSent()
{
    LineHome h(LineHome::Wire::Memory);
    // Lock 2's 18.25 passes the window's 0 to 25 check, but its count rounds to 256, more than one
    // byte holds. The whole command is refused before any frame, so lock 1's valid 18.2 is not
    // sent either.
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, delay1, dtype1, delay2, dtype2) VALUES (5, 3, '玻', 4, '木')"));
    h.sim.addController(5);
    Window win;
    win.enter(QStringLiteral("5"), true, true);
    OperatorInput::typeInto(win.delay(0), QStringLiteral("18.2"));
    OperatorInput::typeInto(win.delay(1), QStringLiteral("18.25"));
    win.click("Command1");
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("控制器的开门延迟时间最长为18.2秒，请重输!")});
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
    QCOMPARE(stored(h.home, 5).lock[0].delay.toDouble(), 3.0);

    h.prompts.clear();
    // 18.2 s becomes 255 counts, the largest one byte holds, so both frames go out and both locks
    // are stored.
    OperatorInput::typeInto(win.delay(1), QStringLiteral("18.2"));
    win.click("Command1");
    QCOMPARE(h.prompts.texts(), (QStringList{QStringLiteral("锁一修改完毕"), QStringLiteral("锁二修改完毕")}));
    QCOMPARE(h.sim.frames(), hexes({"05050EFF0000", "05051EFF0000"}));
    QCOMPARE(stored(h.home, 5).lock[1].delay.toDouble(), 18.2);
}

void FrmdoorsTest::deleteRemovesControllerAndCards()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (5, '玻'), (6, '玻')"));
    h.home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (5, '000001'), (5, '000002'), (6, '000001')"));
    Window win;
    // The address is trimmed, so " 5 " deletes 5. The question comes with the Question icon and
    // Yes and No buttons, and answering No leaves all three card rows.
    win.enter(QStringLiteral(" 5 "), true, true);
    h.prompts.answerNext(Prompter::Answer::No);
    win.click("cmddel");
    QCOMPARE(h.prompts.last(), QStringLiteral("确信要删除地址为5的门及其相应的发卡记录吗?"));
    QCOMPARE(h.prompts.shown.last().icon, Prompter::Icon::Question);
    QCOMPARE(h.prompts.shown.last().buttons, Prompter::Buttons::YesNo);
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM faka")), 3);

    // Cleared so shown holds only the two prompts of this second attempt.
    h.prompts.clear();
    win.click("cmddel");
    QCOMPARE(h.prompts.shown.size(), 2);
    // The operator learns that the controller still admits its cards.
    QVERIFY(h.prompts.last().contains(QStringLiteral("门锁初始化")));
    // Only address 5's doors row and cards go: 6's card stays, and the address box is refreshed.
    // Delete touches only the database and sends nothing.
    QCOMPARE(DoorAddresses::list(h.home.db()).value, QList<int>{6});
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM faka WHERE 地址 = 5")), 0);
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM faka WHERE 地址 = 6")), 1);
    QCOMPARE(win.addresses(), QStringList{QStringLiteral("6")});
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

void FrmdoorsTest::initialiseSilentControllerSendsNoClearLists()
{
    LineHome h(LineHome::Wire::Memory);
    // Initialise refuses no delay. Iron's 9 is out of range, yet it is replaced by the default
    // instead of being refused the way add and modify refuse.
    h.sim.addController(5).behaviour.silent = true;
    Window win;
    win.enter(QStringLiteral("5"), true, false);
    win.opt(2)->click();
    OperatorInput::typeInto(win.delay(0), QStringLiteral("9"));
    win.click("Cmdtest");
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("初始化出错...")});
    // The out-of-range delay took the kind's default, silently.
    QCOMPARE(win.delay(0)->text(), QStringLiteral("0.5"));
    // The longer wait gives a late frame time to arrive. The only frame is of the clearRecords
    // form, so after the first step goes unanswered the second step is never sent.
    LineHome::settle(300);
    QCOMPARE(h.sim.frames(), hexes({"050206"}));
    // The port was given back.
    LinePort other;
    // Opening a second port succeeds only if the window released the line after failing. Its
    // buttons are enabled again too.
    QVERIFY(other.open(Session::lineParams()).ok());
    QVERIFY(win.get<QPushButton>(QStringLiteral("Cmdadd"))->isEnabled());
}

void FrmdoorsTest::initialiseClearsController()
{
    LineHome h(LineHome::Wire::Memory);
    // faka keeps a card row for address 0, so the check below can show initialising leaves the
    // database alone.
    h.home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (0, '000001')"));
    h.sim.addController(0);
    h.sim.command(QStringLiteral("records 0 5"));
    h.sim.controller(0)->cards.append(CardEntry{QStringLiteral("000001"), QStringLiteral("0000000001"), {}});
    Window win;
    win.enter(QStringLiteral("0"), true, true);
    win.click("Cmdtest");
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("初始化成功")});
    // Records are cleared first, then the lists, one frame each. The simulator ends with neither
    // the 5 records nor the card.
    QCOMPARE(h.sim.frames(), hexes({"000206", "00020C"}));
    QVERIFY(h.sim.controller(0)->records.isEmpty());
    QVERIFY(h.sim.controller(0)->cards.isEmpty());
    // The database keeps the cards for the re-send.
    QCOMPARE(count(h.home, QStringLiteral("SELECT COUNT(*) FROM faka")), 1);
}

void FrmdoorsTest::busyPortIsReported()
{
    LineHome h(LineHome::Wire::Memory);
    h.sim.addController(5);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (5, '玻')"));
    // Holding the port stops the window from opening it. The status read on pick, initialise and
    // change delays each report the held port, every button stays enabled and no frame is sent.
    LinePort holder;
    QVERIFY(holder.open(Session::lineParams()).ok());
    Window win;
    const QString held = QStringLiteral("串口通信端口没有打开：串口正被本程序的其他窗口使用，请等那个窗口的通信结束或关闭它之后再试！");
    win.pick(QStringLiteral("5"));
    QCOMPARE(h.prompts.texts(), QStringList{held});
    win.click("Cmdtest");
    QCOMPARE(h.prompts.last(), held);
    win.click("Command1");
    QCOMPARE(h.prompts.last(), held);
    for (const char* b : {"Cmdadd", "Command4", "cmddel", "Cmdtest", "Command1"})
        QVERIFY(win.get<QPushButton>(QLatin1String(b))->isEnabled());
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

void FrmdoorsTest::controlsAreDisabledWhileExchanging()
{
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1) VALUES (5, '玻')"));
    // The reply is held back 1200 ms, and the timer fires 400 ms into the status read started by
    // pick. It notes every button and the address box still enabled, then tries to close the
    // window, which must stay open.
    h.sim.addController(5).behaviour.delayMs = 1200;
    Window win;
    win.w->show();
    QStringList enabledDuring;
    bool closedDuring = true;
    // Looks in the middle of the status read, while the reply is on its way.
    LineTimer during([&] {
        for (const char* b : {"Cmdadd", "Command4", "cmddel", "Cmdtest", "Command1", "Command2"}) {
            if (win.get<QPushButton>(QLatin1String(b))->isEnabled())
                enabledDuring << QLatin1String(b);
        }
        if (win.cdoor()->isEnabled())
            enabledDuring << QStringLiteral("Cdoor");
        win.w->close();
        closedDuring = !win.w->isVisible();
    });
    during.startIn(std::chrono::milliseconds(400));
    // pick returns only once the read ends, so the eight lines are present and the controls are
    // enabled again straight after.
    win.pick(QStringLiteral("5"));
    QVERIFY2(enabledDuring.isEmpty(), qPrintable(enabledDuring.join(QLatin1Char(' '))));
    QVERIFY(!closedDuring);
    QCOMPARE(win.list()->count(), 8);
    QVERIFY(win.get<QPushButton>(QStringLiteral("Cmdadd"))->isEnabled());
    QVERIFY(win.cdoor()->isEnabled());
}

void FrmdoorsTest::resizesInProportion()
{
    LineHome h(LineHome::Wire::Memory);
    Window win;
    win.w->show();
    QPushButton* exit = win.get<QPushButton>(QStringLiteral("Command2"));
    const QRect before = exit->geometry();
    const QSize size = win.w->size();
    win.w->resize(size.width() * 2, size.height());
    // Doubling the width doubles the exit button's x and width and keeps its y. QTRY polls because
    // the new geometry may be applied only after later events are processed.
    QTRY_COMPARE(exit->geometry().x(), before.x() * 2);
    QCOMPARE(exit->geometry().width(), before.width() * 2);
    QCOMPARE(exit->geometry().y(), before.y());
    win.w->resize(size);
    // Going back to the first size gives back exactly the first geometry, with no rounding drift.
    QTRY_COMPARE(exit->geometry(), before);
}

QTEST_MAIN(FrmdoorsTest)
#include "tst_frmdoors.moc"
