// The card extension window against the simulator.

#include "support/CardListFixtures.h"

#include "cards/FrmEtD.h"
#include "db/Clock.h"
#include "ui/DateTimeBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Owns one FrmEtD, shown and exposed before any test touches it. Each helper looks its child up by
// object name on every call, through child<>, and keeps no pointer, so a helper sees a widget the
// window has rebuilt or re-shown.
struct Window {
    // The unique_ptr ties the window's life to the fixture, so the window is destroyed when the
    // test body's Window goes out of scope.
    std::unique_ptr<FrmEtD> w = std::make_unique<FrmEtD>();
    Window()
    {
        w->show();
        // Synthesized clicks and key presses need an exposed window; the check must pass before
        // any helper below is used.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    QComboBox* box(const char* name) const { return child<QComboBox>(*w, name); }
    QListWidget* targets() const { return child<QListWidget>(*w, "Ldr"); }
    // Builds the object name from the index, so limit(2) finds "Ch2". The tests read Ch2 as the
    // time-limit box: it comes up checked for a card stored with 08:00–18:30.
    QCheckBox* limit(int i) const { return child<QCheckBox>(*w, qPrintable(QStringLiteral("Ch%1").arg(i))); }
    QRadioButton* mode(const char* group, int i) const
    {
        // The group fills %1 and the index fills %2, so mode("Opp", 3) finds "Opp3". "Op" and
        // "Opp" are separate groups, one choice in each.
        return child<QRadioButton>(*w, qPrintable(QStringLiteral("%1%2").arg(QLatin1String(group)).arg(i)));
    }
    // date(0) and date(1) resolve to "ddate0" and "ddate1". The tests treat index 0 as the start
    // of a range and index 1 as its end.
    DateBox* date(int i) const { return child<DateBox>(*w, qPrintable(QStringLiteral("ddate%1").arg(i))); }
    // time(1) shows 18:30 after the lookup of a card stored with 08:00–18:30, so index 1 is the
    // end of the time range and index 0 its start.
    TimeBox* time(int i) const { return child<TimeBox>(*w, qPrintable(QStringLiteral("dtime%1").arg(i))); }
    // Label1 holds the text of the last confirmed add, for example "卡号000001在地址2添加成功！" after an
    // aborted run. A department run leaves it empty.
    QLabel* lastAdded() const { return child<QLabel>(*w, "Label1"); }
    // On the box itself: the caption's far end takes no click.
    void tick(int i) { QTest::mouseClick(limit(i), Qt::LeftButton, {}, QPoint(8, limit(i)->height() / 2)); }
    // Clicking the combo's line edit gives it the focus. The keys then go to whichever widget
    // holds the focus, so the box's own key handling and validation see them as an operator's
    // typing.
    void type(const char* name, const QString& text)
    {
        QTest::mouseClick(box(name)->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Command1 starts the run. Each test checks the prompts, frames and faka only after this call
    // returns.
    void add() { QTest::mouseClick(child<QPushButton>(*w, "Command1"), Qt::LeftButton); }
    // Clicks the hour and steps it up with the arrow key to a whole hour.
    void setHour(int i, int hour)
    {
        QTest::mouseClick(time(i), Qt::LeftButton, {}, QPoint(8, time(i)->height() / 2));
        // Each Up press raises the hour section by one, so setHour(1, 8) presses Up eight times.
        // The comparison below passes only if the box started at 00:00 and the click put the
        // cursor on the hour section.
        for (int n = 0; n < hour; ++n)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(time(i)->time(), QTime(hour, 0));
    }
};

// Controllers 1 to 4; card 000001 (physical 12345678) on 1, 2 and 3 with
// a time limit and modes 1 and 2; card 000002 on 1; both of 研发部.
void cardsOnThree(LineHome& h)
{
    // Four door rows give the target list four entries in address order, so item(3) is controller
    // 4.
    h.home.exec(QStringLiteral("INSERT INTO doors (地址) VALUES (1), (2), (3), (4)"));
    h.home.exec(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门) VALUES ('000001', '张三', '研发部'), "
                               "('000002', '李四', '研发部')"));
    // One simulated controller per door row; the window's target list and the simulator must name
    // the same addresses.
    for (quint8 a : {1, 2, 3, 4})
        h.sim.addController(a);
    // The database side (issue) and the controller side (load) are set up separately. They must be
    // given the same card and physical number, or sameListsAsFaka would fail before the window has
    // done anything.
    for (int a : {1, 2, 3}) {
        // Among the eight limit values, the two times 08:00:00–18:30:00 and the modes 1 and 2 sit
        // last; the first four are left null.
        issue(h, a, QStringLiteral("000001"), QStringLiteral("12345678"),
              {QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("08:00:00"), QStringLiteral("18:30:00"), 1, 2});
        load(*h.sim.controller(quint8(a)), QStringLiteral("000001"), QStringLiteral("12345678"));
    }
    // 000002 has the short physical "22" and no limits, and is held only by controller 1.
    issue(h, 1, QStringLiteral("000002"), QStringLiteral("22"));
    load(*h.sim.controller(1), QStringLiteral("000002"), QStringLiteral("22"));
}

// For each of the four controllers, compares the simulator's card list with faka's rows. The tests
// call it after a run to show that faka records only what a controller acknowledged.
void sameListsAsFaka(LineHome& h)
{
    for (quint8 a : {1, 2, 3, 4})
        QCOMPARE(heldCards(h.sim, a), fakaCards(h, a));
}

}  // namespace

// QtTest runs the private slots in declaration order. Each *_data slot fills the rows for the slot
// of the same name that follows it.
class FrmEtDTest : public QObject {
    Q_OBJECT
private slots:
    void byCardSkipsWhatIsIssued();
    void byDepartmentSendsACardOnce();
    void failedSend_data();
    void failedSend();
    void unconfirmedSendLeavesTheCardInDoubt();
    void cardThatCannotBeSentIsSkipped();
    void checksComeInOrder_data();
    void checksComeInOrder();
    void targetClickClearsLimitsAndModes();
    void databaseFailureNamesTheController();
    void stoppedRunLeavesFakaAsAcknowledged();
    void inputThatIsNoNumberExtendsNothing_data();
    void inputThatIsNoNumberExtendsNothing();
};

// A card already issued on some targets is told, not re-sent. Only the controller without it gets
// a frame, carrying the modes the operator chose again.
void FrmEtDTest::byCardSkipsWhatIsIssued()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    Window win;
    // The card box must hold the focus as the window opens.
    QVERIFY(win.box("Ckh")->hasFocus());
    pick(win.box("Ckh"), QStringLiteral("000001"));
    // The card's stored limits and its controllers come up.
    QCOMPARE(selectedTexts(win.targets()), (QStringList{"1", "2", "3"}));
    // Ch2 (time limit) is checked and Ch0 is not, as stored.
    QVERIFY(win.limit(2)->isChecked() && !win.limit(0)->isChecked());
    QCOMPARE(win.time(1)->time(), QTime(18, 30));
    QVERIFY(win.mode("Op", 1)->isChecked() && win.mode("Opp", 2)->isChecked());
    // Adding controller 4 clears what was loaded; the operator sets the
    // modes again (the time limit stays off).
    QTest::mouseClick(win.targets()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      win.targets()->visualItemRect(win.targets()->item(3)).center());
    QTest::mouseClick(win.mode("Op", 1), Qt::LeftButton);
    QTest::mouseClick(win.mode("Opp", 3), Qt::LeftButton);
    win.add();
    // One prompt per selected controller, in list order: three already-issued refusals, then the
    // success on 4.
    QCOMPARE(h.prompts.texts(), (QStringList{"该卡号在1已经发卡记录！", "该卡号在2已经发卡记录！", "该卡号在3已经发卡记录！",
                                             "该卡号在地址4添加成功！"}));
    // Exactly one frame leaves, to controller 4; controllers 1 to 3 are skipped without traffic.
    QCOMPARE(h.sim.frames(), hexes({"04150A00123456780000010000206000000000" "000000"}));
    sameListsAsFaka(h);
    // The expected value "0012345678,-,13,-" traced: the physical is padded from 12345678 to ten
    // digits, there is no start time, the mode states are 1 and 3 as clicked, and there is no
    // start date.
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT 物理卡号 || ',' || ifnull(开始时间, '-') || ',' || ctrl_state1 || "
                                          "ctrl_state2 || ',' || ifnull(开始日期, '-') FROM faka WHERE 地址 = 4")).toString(),
             QStringLiteral("0012345678,-,13,-"));
}

// Picking a department runs each of its cards once per target, however many controllers already
// hold it.
void FrmEtDTest::byDepartmentSendsACardOnce()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    Window win;
    pick(win.box("bm"), QStringLiteral("研发部"));
    // Picking a department switches the window to the Option5 mode.
    QVERIFY(child<QRadioButton>(*win.w, "Option5")->isChecked());
    selectTargets(win.targets(), {"2", "4"});
    win.add();
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("添加完毕！")});
    // 000001, held on three controllers, is one card of the run and goes
    // to 4 once; 000002 goes to 2 and 4. No mode was chosen: in and out.
    QCOMPARE(child<QLabel>(*win.w, "RunText")->text(), QStringLiteral("第 4 / 4 张"));
    QCOMPARE(addedCards(h.sim, 4), (QStringList{"000001", "000002"}));
    QCOMPARE(addedCards(h.sim, 2), QStringList{QStringLiteral("000002")});
    QCOMPARE(h.sim.frames().size(), 3);
    sameListsAsFaka(h);
    // The new rows carry no start time and mode state 0, which the comment above reads as in and
    // out with no limit.
    QCOMPARE(h.home.scalar(QStringLiteral("SELECT count(*) FROM faka WHERE 开始时间 IS NULL AND ctrl_state1 = 0")).toInt(), 4);
    // A department run does not fill Label1.
    QVERIFY(win.lastAdded()->text().isEmpty());
}

// The columns are the answers queued for the prompts, faka's cards on controller 4 afterwards,
// Label1's text, and every prompt after the first communication error.
void FrmEtDTest::failedSend_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("onFour");
    QTest::addColumn<QString>("lastAdded");
    QTest::addColumn<QStringList>("tail");
    // The answers are stored as ints in the row and cast back to Prompter::Answer in failedSend.
    const int retry = int(Prompter::Answer::Retry);
    const int abort = int(Prompter::Answer::Abort);
    const int ignore = int(Prompter::Answer::Ignore);
    // Retry: controller 4 comes back before the second attempt, so both cards end on it.
    QTest::newRow("retry") << QList<int>{retry} << QStringList{"000001", "000002"} << QString()
                           << QStringList{"添加完毕！"};
    // Abort ends the run after the failure on 4. Only 000001 on 2 was confirmed, so the summary
    // counts one of four pairs.
    QTest::newRow("abort") << QList<int>{abort} << QStringList{} << QStringLiteral("卡号000001在地址2添加成功！")
                           << QStringList{"已停止：4张卡中已确认写入1张。"};
    // Ignore is asked once per card on the silent controller 4, so two answers are queued.
    QTest::newRow("ignore") << QList<int>{ignore, ignore} << QStringList{} << QString()
                            << QStringList{"地址4通讯出错！!", "添加完毕！"};
}

void FrmEtDTest::failedSend()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, onFour);
    QFETCH(QString, lastAdded);
    QFETCH(QStringList, tail);
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    // Controller 2 is emptied on both sides, so both cards go to 2 as well as to 4.
    h.home.exec(QStringLiteral("DELETE FROM faka WHERE 地址 = 2"));
    h.sim.controller(2)->cards.clear();
    h.sim.controller(4)->behaviour.silent = true;
    for (int a : answers)
        h.prompts.answerNext(Prompter::Answer(a));
    const bool retry = answers.first() == int(Prompter::Answer::Retry);
    // When the Abort/Retry/Ignore box appears in the retry row, controller 4 is made to answer
    // again, so the retried send is acknowledged.
    h.prompts.onShow = [&](const Prompter::Message& m) {
        if (m.buttons == Prompter::Buttons::AbortRetryIgnore && retry)
            h.sim.controller(4)->behaviour.silent = false;
    };
    Window win;
    // "1" in dz makes the cards held on controller 1 (000001 and 000002) the run.
    win.type("dz", QStringLiteral("1"));
    selectTargets(win.targets(), {"2", "4"});
    win.add();
    QCOMPARE(h.prompts.shown.first().text, QStringLiteral("地址4通讯出错！!"));
    QCOMPARE(h.prompts.texts().mid(1), tail);
    QCOMPARE(fakaCards(h, 4), onFour);
    QCOMPARE(win.lastAdded()->text(), lastAdded);
    sameListsAsFaka(h);
    if (retry)
        QCOMPARE(addedCards(h.sim, 4), (QStringList{"000001", "000001", "000002"}));
}

// A reply from the wrong address and a reply past the wait both leave the card unrecorded, with a
// prompt that tells the operator to resend the door's cards.
void FrmEtDTest::unconfirmedSendLeavesTheCardInDoubt()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    // Controller 3 answers from another address; controller 4 answers 2500 ms late. Each causes
    // one prompt, answered Ignore.
    h.sim.controller(3)->behaviour.wrongAddress = true;
    h.sim.controller(4)->behaviour.delayMs = 2500;
    h.prompts.answerNext(Prompter::Answer::Ignore);
    h.prompts.answerNext(Prompter::Answer::Ignore);
    Window win;
    win.type("Ckh", QStringLiteral("000002"));
    selectTargets(win.targets(), {"3", "4"});
    win.add();
    const QString doubt = QStringLiteral("卡号 000002 可能已经写入该门禁控制器，也可能没有，发卡记录中没有写入。"
                                         "请用“发卡信息重整”重新发送该门的卡，使门禁控制器与数据库一致");
    QCOMPARE(h.prompts.texts(), (QStringList{QStringLiteral("3号门回答的地址不对，") + doubt,
                                             QStringLiteral("4号门的应答迟到了，") + doubt}));
    // The late reply is still offered as Abort/Retry/Ignore.
    QCOMPARE(h.prompts.shown.last().buttons, Prompter::Buttons::AbortRetryIgnore);
    // Of the two targets, only controller 3's original 000001 row remains; 000002 was recorded on
    // neither.
    QCOMPARE(fakaCards(h, 3) + fakaCards(h, 4), QStringList{QStringLiteral("000001")});
}

void FrmEtDTest::cardThatCannotBeSentIsSkipped()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    // The physical "12AB" cannot be written to a controller. That card is skipped with its own
    // prompt while the run goes on with 000001.
    h.home.exec(QStringLiteral("UPDATE faka SET 物理卡号 = '12AB' WHERE 卡号 = '000002'"));
    Window win;
    win.type("dz", QStringLiteral("1"));
    selectTargets(win.targets(), {"4"});
    win.add();
    QCOMPARE(h.prompts.texts(), (QStringList{QStringLiteral("卡号000002的卡号或物理卡号不能写入控制器，没有发送！"),
                                             QStringLiteral("添加完毕！")}));
    QCOMPARE(fakaCards(h, 4), QStringList{QStringLiteral("000001")});
    sameListsAsFaka(h);
}

// The rows follow the order of the checks. Each row breaks one input while everything checked
// before it holds, so the prompt shows which check comes first; for example, a card is typed but
// no target is chosen.
void FrmEtDTest::checksComeInOrder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("dates reversed before an empty card") << "dates" << "日期选择错误！";
    QTest::newRow("times reversed") << "times" << "时间选择错误!";
    QTest::newRow("time range from 00:00") << "midnight"
                                           << "时间范围不能从00:00开始或到00:00结束，控制器会当作没有时间限制！";
    QTest::newRow("no card") << "" << "请选择要扩展的卡号!";
    QTest::newRow("no target before the card's rows") << "card" << "请选择目的门号地址!";
    QTest::newRow("card never issued") << "unissued" << "此卡没有发卡！";
}

void FrmEtDTest::checksComeInOrder()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    LineHome h(LineHome::Wire::Memory);
    // Freezes the clock at 2024-05-06 10:00 so the date boxes open on a known day.
    Clock::freeze(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    cardsOnThree(h);
    Window win;
    if (setup == QLatin1String("dates")) {
        win.tick(0);
        // The start date is set to 2024-05-07, a day after the frozen today, which makes the dates
        // reversed for the check.
        win.date(0)->setDate(QDate(2024, 5, 7));
    } else if (setup == QLatin1String("times") || setup == QLatin1String("midnight")) {
        win.tick(2);
        // The "times" row sets the start to 18:00 against an 08:00 end; the "midnight" row leaves
        // the start at 00:00.
        win.setHour(0, setup == QLatin1String("times") ? 18 : 0);
        win.setHour(1, 8);
    } else if (setup == QLatin1String("card")) {
        win.type("Ckh", QStringLiteral("000009"));
    } else if (setup == QLatin1String("unissued")) {
        // 000009 appears in no people or faka row.
        win.type("Ckh", QStringLiteral("000009"));
        selectTargets(win.targets(), {"4"});
    }
    win.add();
    QCOMPARE(h.prompts.texts(), QStringList{message});
    // Lets any queued traffic arrive before checking that no frame was sent.
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

// A click on a target shows that controller's stored limits for the card, or clears them if it
// holds none. A failed read is prompted.
void FrmEtDTest::targetClickClearsLimitsAndModes()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    Window win;
    pick(win.box("Ckh"), QStringLiteral("000001"));
    QVERIFY(win.limit(2)->isChecked());
    // A controller that holds the card shows its own limits ...
    QTest::mouseClick(win.targets()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      win.targets()->visualItemRect(win.targets()->item(0)).center());
    // Controller 1 holds 000001, so its time limit and mode 1 stay shown.
    QVERIFY(win.limit(2)->isChecked() && win.mode("Op", 1)->isChecked());
    // ... one that does not clears them: nothing set for another
    // controller is carried over unseen.
    QTest::mouseClick(win.targets()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      win.targets()->visualItemRect(win.targets()->item(3)).center());
    QVERIFY(!win.limit(0)->isChecked() && !win.limit(2)->isChecked());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!win.mode("Op", i)->isChecked() && !win.mode("Opp", i)->isChecked());
    // Clearing also resets the start time to 00:00.
    QCOMPARE(win.time(0)->time(), QTime(0, 0));
    QVERIFY(win.targets()->item(3)->isSelected());
    // Issued rows that cannot be read are told, not taken for no card.
    h.home.exec(QStringLiteral("DROP VIEW fakapl"));
    h.home.exec(QStringLiteral("ALTER TABLE faka RENAME TO elsewhere"));
    QTest::mouseClick(win.targets()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      win.targets()->visualItemRect(win.targets()->item(0)).center());
    pick(win.box("Ckh"), QStringLiteral("000001"));
    QCOMPARE(h.prompts.texts().filter(QStringLiteral("数据库操作失败")).size(), 2);
}

void FrmEtDTest::databaseFailureNamesTheController()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    // The trigger refuses any UPDATE on faka, so writing controller 4's row fails after the
    // controller has the card.
    h.home.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON faka BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    Window win;
    pick(win.box("Ckh"), QStringLiteral("000001"));
    selectTargets(win.targets(), {"4"});
    win.tick(2);
    win.setHour(0, 8);
    win.setHour(1, 17);
    win.add();
    QCOMPARE(h.prompts.texts(),
             QStringList{QStringLiteral("地址4的控制器已写入卡号000001，但数据库没有写入，请检查数据库！")});
    // The insert went back with its limits.
    QVERIFY(fakaCards(h, 4).isEmpty());
    // Controller 4 still holds the card, which is why the message names it.
    QCOMPARE(heldCards(h.sim, 4), QStringList{QStringLiteral("000001")});
}

void FrmEtDTest::stoppedRunLeavesFakaAsAcknowledged()
{
    LineHome h(LineHome::Wire::Memory);
    cardsOnThree(h);
    Window win;
    bool inputsLive = true;
    // On the first frame the hook records whether any input the run started from is still enabled,
    // then clicks CmdStop.
    QObject::connect(&h.sim, &Simulator::frameReceived, &h.sim, [&] {
        // Nothing that the run took at its start can be changed under it.
        inputsLive = win.box("dz")->isEnabled() || win.limit(0)->isEnabled() || win.targets()->isEnabled();
        QTest::mouseClick(child<QPushButton>(*win.w, "CmdStop"), Qt::LeftButton);
    });
    win.type("dz", QStringLiteral("1"));
    selectTargets(win.targets(), {"4"});
    win.add();
    QVERIFY(!inputsLive);
    QVERIFY(win.box("dz")->isEnabled());
    // Two cards from controller 1 to target 4: the send already in flight is confirmed, and the
    // rest is stopped.
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("已停止：2张卡中已确认写入1张。")});
    // The stopped run still records the acknowledged card in faka.
    QCOMPARE(fakaCards(h, 4), QStringList{QStringLiteral("000001")});
    sameListsAsFaka(h);
}

QTEST_MAIN(FrmEtDTest)

void FrmEtDTest::inputThatIsNoNumberExtendsNothing_data()
{
    // The rows come from notANumberRows for the Ckh box, with the box, paste, text and messages
    // columns fetched below.
    notANumberRows("Ckh");
}

// Extending to controllers 12 and 20, which hold no card.
void FrmEtDTest::inputThatIsNoNumberExtendsNothing()
{
    QFETCH(QString, box);
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    LineHome h(LineHome::Wire::Memory);
    cardsOnOneAndFifteen(h, {12, 20});
    // A snapshot of faka before the window opens, compared after the run to show nothing was
    // written.
    const QStringList before = fakaSnapshot(h);
    Window win;
    enterInto(win.box(box.toLatin1()), paste, text);
    // The box keeps the text as entered; the refusal comes at add, not at entry.
    QCOMPARE(win.box(box.toLatin1())->currentText(), text);
    selectTargets(win.targets(), {"12", "20"});
    win.add();
    // Only the expected prompts appear. No frame is sent, faka is unchanged, and controllers 12
    // and 20 stay empty.
    QCOMPARE(h.prompts.texts(), messages);
    QVERIFY(h.sim.frames().isEmpty());
    QCOMPARE(fakaSnapshot(h), before);
    for (quint8 a : {12, 20})
        QVERIFY(heldCards(h.sim, a).isEmpty());
}

#include "tst_frmetd.moc"
