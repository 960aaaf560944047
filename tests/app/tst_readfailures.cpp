// A read of the database that fails is told as a failure, never taken for
// an empty table: the login, the main window and the windows it opens, on
// a database one of whose tables cannot be read.

#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "support/LineHome.h"
#include "support/OperatorInput.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestReadFailures : public QObject {
    Q_OBJECT
private slots:
    void failedReadIsNotTakenForNone_data();
    void failedReadIsNotTakenForNone();
};

void TestReadFailures::failedReadIsNotTakenForNone_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("tool");  // 0: the main window's loading alone, -1: the login
    QTest::addColumn<QString>("noneWording");  // what the window says of an empty table
    QTest::addColumn<QString>("seed");  // rows written first, statements parted by ";"
    // Taken once the window is open, and the table goes just before it: an
    // action's name, "box=entry" for an entry picked from a list, or
    // "pass" for a card at controller 3.
    QTest::addColumn<QString>("act");
    QTest::newRow("登录") << QStringLiteral("user") << -1 << QStringLiteral("用户名或口令有错,请重输") << QString() << QString();
    QTest::newRow("用户及权限管理") << QStringLiteral("user") << 10 << QString() << QString() << QString();
    QTest::newRow("系统设置") << QStringLiteral("system") << 0 << QString() << QString() << QString();
    QTest::newRow("采集类型") << QStringLiteral("cjtype") << 0 << QStringLiteral("请设置数据采集类型！") << QString() << QString();
    QTest::newRow("实时监视门锁状态") << QStringLiteral("doors") << 21 << QStringLiteral("请先设置门号地址！") << QString() << QString();
    QTest::newRow("实时监控打卡状况") << QStringLiteral("doors") << 34 << QStringLiteral("请先进行门锁设置！") << QString() << QString();
    QTest::newRow("自动采集") << QStringLiteral("doors") << 24 << QStringLiteral("没有门禁控制器") << QString() << QString();
    QTest::newRow("数据采集") << QStringLiteral("doors") << 20 << QString() << QString() << QString();
    QTest::newRow("卡操作") << QStringLiteral("doors") << 17 << QStringLiteral("请先对门锁进行设置") << QString() << QString();
    QTest::newRow("压缩卡机") << QStringLiteral("faka") << 31 << QString() << QString() << QString();
    QTest::newRow("大厦管理") << QStringLiteral("department") << 15 << QString() << QString() << QString();
    QTest::newRow("用户信息的大厦") << QStringLiteral("department") << 18 << QString() << QString() << QString();
    const QString person = QStringLiteral("INSERT INTO people (卡号, 姓名) VALUES ('000123', '张三')");
    QTest::newRow("删除已发卡的人") << QStringLiteral("faka") << 18 << QString() << person << QStringLiteral("Toolbar1_3");
    QTest::newRow("门锁监视的持卡人") << QStringLiteral("faka") << 21 << QString()
                                      << QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (3, '木', '铁')")
                                      << QStringLiteral("pass");
    QTest::newRow("增扩卡机的卡") << QStringLiteral("fakapl") << 32 << QString()
                                  << person + QStringLiteral(";INSERT INTO faka (地址, 卡号, 物理卡号) VALUES (3, '000123', '0012345678')")
                                  << QStringLiteral("Ckh=000123");
}

void TestReadFailures::failedReadIsNotTakenForNone()
{
    QFETCH(QString, table);
    QFETCH(int, tool);
    QFETCH(QString, noneWording);
    QFETCH(QString, seed);
    QFETCH(QString, act);
    LineHome h(LineHome::Wire::Memory);
    for (const QString& row : seed.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        h.home.exec(row);
    Controller& three = h.sim.addController(3);
    const auto tableGoes = [&] {
        const bool view = h.home.scalar(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"), {table}) ==
                          QStringLiteral("view");
        h.home.exec((view ? QStringLiteral("DROP VIEW %1") : QStringLiteral("ALTER TABLE %1 RENAME TO elsewhere")).arg(table));
    };
    if (act.isEmpty())
        tableGoes();
    login w;
    QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("Tuser")), QStringLiteral("quorvy"));
    QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("tpasswd")), QStringLiteral("quorvy"));
    if (tool < 0)
        w.findChild<QPushButton*>(QStringLiteral("Cmdok"))->click();
    menu m;
    m.load();
    if (tool > 0) {
        Session::PortNo = LineHome::kPort;  // the simulator's line, whatever the settings hold
        h.prompts.clear();
        m.triggerTool(tool);
    }
    // The timed collection tells its outcome in the main window once it closed.
    QTRY_VERIFY_WITH_TIMEOUT(tool != 24 || !m.openWindow(tool), 30000);
    QWidget* open = tool > 0 ? m.openWindow(tool) : nullptr;
    const auto told = [&] {
        QStringList all = h.prompts.texts() << m.findChild<QLabel*>(QStringLiteral("collectPanel"))->text();
        for (const QLabel* l : open ? open->findChildren<QLabel*>() : QList<QLabel*>())
            all << l->text();
        return all.join(QLatin1Char('\n'));
    };
    if (!act.isEmpty()) {
        h.prompts.clear();
        tableGoes();
    }
    const QStringList picked = act.split(QLatin1Char('='));
    if (act == QLatin1String("pass")) {
        QVERIFY(three.pass(QStringLiteral("0012345678"), 3));
        LineHome::settle(10000, [&] { return told().contains(QStringLiteral("数据库操作失败")); });
    } else if (picked.size() == 2) {
        OperatorInput::pickFromList(open->findChild<QComboBox*>(picked.at(0)), picked.at(1));
    } else if (!act.isEmpty()) {
        open->findChild<QAction*>(act)->trigger();
        // What was deleted although its card may be issued stays gone.
        QCOMPARE(h.home.scalar(QStringLiteral("SELECT COUNT(*) FROM people")).toInt(), 1);
    }
    const QString all = told();
    QVERIFY2(all.contains(QStringLiteral("数据库操作失败")) && (noneWording.isEmpty() || !all.contains(noneWording)),
             qPrintable(all));
}

QTEST_MAIN(TestReadFailures)
#include "tst_readfailures.moc"
