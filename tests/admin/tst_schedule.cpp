// The reader-address window and the collection-schedule window.

#include "support/OperatorInput.h"
#include "support/PickerInput.h"
#include "support/Controls.h"
#include "app/MainWindow.h"
#include "admin/CollectSchedule.h"
#include "admin/FrmSJCJSZ.h"
#include "admin/frmfkj.h"
#include "session/Session.h"
#include "db/Clock.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// init and cleanup give every test function a fresh TestHome and ScriptedPrompter. The first group
// of tests covers the frmfkj reader-address window, and the second covers the FrmSJCJSZ
// collection-schedule window.
class TestSchedule : public QObject {
    Q_OBJECT

    TestHome* home_ = nullptr;
    // The prompter is created after the home and deleted before it.
    ScriptedPrompter* prompter_ = nullptr;


    QVariant readerRow() const
    {
        return home_->scalar(QStringLiteral("SELECT zhi FROM system WHERE name = ?"), {QStringLiteral("发卡机")});
    }

    // The schedule tests expect this count to be 0 or 1, since saving replaces the row instead of
    // adding another.
    int scheduleRows() const { return home_->scalar(QStringLiteral("SELECT count(*) FROM cjtype")).toInt(); }

private slots:
    // This runs before each test function, and cleanup runs after each one, so no database rows or
    // recorded prompts carry over.
    void init()
    {
        home_ = new TestHome;
        prompter_ = new ScriptedPrompter;
    }
    void cleanup()
    {
        delete prompter_;
        delete home_;
    }

    // ---- frmfkj ----

    void readerListOffersTheControllers()
    {
        // The addresses are inserted out of order. The list must show 3, 7, 12, which is numeric
        // order: sorted as text, "12" would come before "3".
        for (int a : {12, 3, 7})
            home_->exec(QStringLiteral("INSERT INTO doors (地址) VALUES (?)"), {a});
        frmfkj w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("发卡机设置"));
        auto* list = child<QComboBox>(w, "fkjaddr");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(0), QStringLiteral("3"));
        QCOMPARE(list->itemText(2), QStringLiteral("12"));
        QCOMPARE(list->currentText(), QStringLiteral("3"));
    }

    // A fresh home has no doors, so the list starts empty. The test then types, edits and saves an
    // address by keyboard.
    void readerAddressIsStored()
    {
        frmfkj w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* list = child<QComboBox>(w, "fkjaddr");
        QCOMPARE(list->count(), 0);
        QVERIFY(list->currentText().isEmpty());
        list->setFocus();
        // Focus changes go through the event loop, so this polls until the box has focus.
        QTRY_VERIFY(list->hasFocus());
        // Digits only, where the keys arrive; Backspace is not taken either,
        // and Enter moves on.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4x2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        // The "x" was dropped and the Backspace ignored, leaving "42".
        QCOMPARE(list->currentText(), QStringLiteral("42"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(w, "Command1"));
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(prompter_->texts(), QStringList{QStringLiteral("发卡机设置成功！")});
        QCOMPARE(prompter_->shown.last().icon, Prompter::Icon::None);
        QVERIFY(prompter_->shown.last().title.isEmpty());
        // A successful save writes both the system row and Session::ReaderAddress, then hides the
        // window.
        QCOMPARE(readerRow().toInt(), 42);
        QCOMPARE(Session::ReaderAddress, qint16(42));
        QVERIFY(!w.isVisible());
    }

    void missingReaderRowIsAdded()
    {
        // With the row deleted, saving inserts exactly one new row. The value 0 shows that zero is
        // an accepted address.
        home_->exec(QStringLiteral("DELETE FROM system WHERE name = ?"), {QStringLiteral("发卡机")});
        frmfkj w;
        w.show();
        OperatorInput::typeInto(child<QComboBox>(w, "fkjaddr"), QStringLiteral("0"));
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(readerRow().toInt(), 0);
        QCOMPARE(home_->scalar(QStringLiteral("SELECT count(*) FROM system WHERE name = ?"), {QStringLiteral("发卡机")}).toInt(), 1);
    }

    // An empty box, 100 and 255 are refused. The row and Session::ReaderAddress keep the 1 that a
    // fresh home holds, and the window stays open.
    void emptyAndTooLargeAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("100") << "100";
        QTest::newRow("255") << "255";
    }
    void emptyAndTooLargeAddressesAreRefused()
    {
        QFETCH(QString, text);
        frmfkj w;
        w.show();
        OperatorInput::typeInto(child<QComboBox>(w, "fkjaddr"), text);
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(prompter_->texts(), QStringList{QStringLiteral("请输入一个发卡机地址（为0-99的整数）")});
        QCOMPARE(readerRow().toInt(), 1);
        QCOMPARE(Session::ReaderAddress, qint16(1));
        QVERIFY(w.isVisible());
    }

    void leavingAnEmptyBoxIsRefused()
    {
        frmfkj w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* list = child<QComboBox>(w, "fkjaddr");
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // Tab out of an empty box raises the prompt, and focus is put back into the box.
        QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
        QCOMPARE(prompter_->texts(), QStringList{QStringLiteral("请输入一个发卡机地址（为0-99的整数）")});
        QTRY_VERIFY(list->hasFocus());
        // With an address typed, leaving the box says nothing.
        prompter_->clear();
        QTest::keyClicks(list->lineEdit(), QStringLiteral("5"));
        QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
        QVERIFY(prompter_->shown.isEmpty());
        QVERIFY(!list->hasFocus());

        // A click on the button with the box empty refuses once.
        OperatorInput::typeInto(list, QString());
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::mouseClick(child<QPushButton>(w, "Command1"), Qt::LeftButton);
        QCOMPARE(prompter_->texts(), QStringList{QStringLiteral("请输入一个发卡机地址（为0-99的整数）")});
        QCOMPARE(readerRow().toInt(), 1);
    }

    // ---- FrmSJCJSZ ----

    void emptyScheduleStoresByHand()
    {
        // The frozen clock makes the picker's initial time predictable: 19:05:40.
        Clock::freeze(QDateTime(QDate(2024, 3, 1), QTime(19, 5, 40)));
        QSignalSpy changed(&Session::events(), &SessionEvents::scheduleChanged);
        FrmSJCJSZ w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("数据采集设置"));
        // With the cjtype table empty, neither option is checked and the last-time label is
        // hidden.
        QVERIFY(!child<QRadioButton>(w, "Opt1_0")->isChecked());
        QVERIFY(!child<QRadioButton>(w, "Opt1_1")->isChecked());
        QVERIFY(!child<QLabel>(w, "Label2")->isVisible());
        QCOMPARE(child<TimeBox>(w, "DTP1")->time(), QTime(19, 5, 40));
        // Saving with nothing chosen stores the manual schedule: type 0, time "0". It signals
        // scheduleChanged once and shows no prompt.
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(scheduleRows(), 1);
        QCOMPARE(CollectSchedule::load(home_->db()).value, CollectSchedule::manual());
        QCOMPARE(Session::CollectType, qint16(0));
        QCOMPARE(Session::CollectTime, QStringLiteral("0"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(prompter_->shown.isEmpty());
        QVERIFY(!w.isVisible());
    }

    void timedScheduleStoresHourAndMinute()
    {
        // A manual row already exists, so the window opens with the by-hand option checked.
        home_->exec(QStringLiteral("INSERT INTO cjtype (采集类型, 采集时间) VALUES (?, ?)"), {0, QStringLiteral("0")});
        // The main window's timer follows the saved schedule at once.
        menu::setScreenSizeForTesting(QSize(800, 600));
        menu main;
        main.load();
        menu::setScreenSizeForTesting(std::nullopt);
        prompter_->clear();
        // Under the manual schedule the collection timer starts out inactive.
        QTimer& collectionTimer = *main.collectionTimer();
        QVERIFY(!collectionTimer.isActive());

        FrmSJCJSZ w;
        w.show();
        auto* timed = child<QRadioButton>(w, "Opt1_0");
        auto* picker = child<TimeBox>(w, "DTP1");
        QVERIFY(child<QRadioButton>(w, "Opt1_1")->isChecked());
        QVERIFY(!picker->isEnabled());
        // The stored time "0" is shown as "0:00".
        QCOMPARE(child<QLabel>(w, "Label2")->text(), QStringLiteral("上次设定的时间：  0:00"));
        timed->click();
        QVERIFY(picker->isEnabled());
        // The operator types the time over what the box holds.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // 24:00 is no time of day: refused, never stored as 20:00.
        const auto before = CollectSchedule::load(home_->db()).value;
        OperatorInput::typeInto(picker, QStringLiteral("24:00:00"));
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(prompter_->texts(), QStringList{QStringLiteral("“请选择时间”里的时间不存在，请重新输入！")});
        QCOMPARE(CollectSchedule::load(home_->db()).value, before);
        prompter_->clear();
        OperatorInput::typeInto(picker, QStringLiteral("19:05:40"));
        // Seconds are dropped, so 19:05:40 is stored as "19:05".
        QCOMPARE(picker->time().toString(QStringLiteral("HH:mm")), QStringLiteral("19:05"));
        child<QPushButton>(w, "Command1")->click();

        QCOMPARE(scheduleRows(), 1);
        // Type 1 is the timed schedule. Saving it starts the main window's timer at once, through
        // the scheduleChanged path.
        QCOMPARE(CollectSchedule::load(home_->db()).value, (CollectSchedule::Schedule{1, QStringLiteral("19:05")}));
        QCOMPARE(Session::CollectType, qint16(1));
        QCOMPARE(Session::CollectTime, QStringLiteral("19:05"));
        QVERIFY(collectionTimer.isActive());

        // Reopened: the stored time and the timed option; then back to by hand.
        FrmSJCJSZ again;
        again.show();
        // The stored "19:05" is read back and shown with seconds as 19:05:00.
        QCOMPARE(child<QLabel>(again, "Label2")->text(), QStringLiteral("上次设定的时间：  19:05:00"));
        QVERIFY(child<QLabel>(again, "Label2")->isVisible());
        QVERIFY(child<QRadioButton>(again, "Opt1_0")->isChecked());
        QVERIFY(child<TimeBox>(again, "DTP1")->isEnabled());
        child<QRadioButton>(again, "Opt1_1")->click();
        QVERIFY(!child<TimeBox>(again, "DTP1")->isEnabled());
        // Switching back to by hand stops the timer and still leaves a single row.
        child<QPushButton>(again, "Command1")->click();
        QCOMPARE(CollectSchedule::load(home_->db()).value, CollectSchedule::manual());
        QVERIFY(!collectionTimer.isActive());
        QCOMPARE(scheduleRows(), 1);
    }

    // Cancel closes the window without writing a row or emitting scheduleChanged, even after an
    // option was clicked.
    void cancelStoresNothing()
    {
        QSignalSpy changed(&Session::events(), &SessionEvents::scheduleChanged);
        FrmSJCJSZ w;
        w.show();
        child<QRadioButton>(w, "Opt1_0")->click();
        child<QPushButton>(w, "Command2")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(scheduleRows(), 0);
        QVERIFY(changed.isEmpty());
    }

    void timerTicks()
    {
        // Only type 1 runs the timer.
        QVERIFY(CollectSchedule::timerOn(1));
        QVERIFY(!CollectSchedule::timerOn(0));
        QVERIFY(!CollectSchedule::timerOn(2));
        // isDue is true anywhere inside the stored minute, from 19:05:00 to 19:05:59, and false
        // from 19:06:00. Hours are compared on a 24-hour clock, so 7:05 does not match 19:05.
        QVERIFY(CollectSchedule::isDue(QTime(19, 5, 0), QStringLiteral("19:05")));
        QVERIFY(CollectSchedule::isDue(QTime(19, 5, 59), QStringLiteral("19:05")));
        QVERIFY(!CollectSchedule::isDue(QTime(19, 6, 0), QStringLiteral("19:05")));
        QVERIFY(!CollectSchedule::isDue(QTime(7, 5, 0), QStringLiteral("19:05")));
        QVERIFY(CollectSchedule::isDue(QTime(7, 5, 0), QStringLiteral("07:05")));
        // The manual time "0" is never due, not even at midnight.
        QVERIFY(!CollectSchedule::isDue(QTime(0, 0, 0), QStringLiteral("0")));
        // timed() drops the seconds and zero-pads the hour: 7:05:40 becomes "07:05".
        QCOMPARE(CollectSchedule::timed(QTime(7, 5, 40)).time, QStringLiteral("07:05"));
    }
};

QTEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
