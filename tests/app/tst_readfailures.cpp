// A read of the database that fails is told as a failure, never taken for
// an empty table: the login, the main window and the windows it opens, on
// a database one of whose tables cannot be read.

#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "support/LineHome.h"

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
    QTest::newRow("登录") << QStringLiteral("user") << -1 << QStringLiteral("用户名或口令有错,请重输");
    QTest::newRow("用户及权限管理") << QStringLiteral("user") << 10 << QString();
    QTest::newRow("系统设置") << QStringLiteral("system") << 0 << QString();
    QTest::newRow("采集类型") << QStringLiteral("cjtype") << 0 << QStringLiteral("请设置数据采集类型！");
    QTest::newRow("实时监视门锁状态") << QStringLiteral("doors") << 21 << QStringLiteral("请先设置门号地址！");
    QTest::newRow("实时监控打卡状况") << QStringLiteral("doors") << 34 << QStringLiteral("请先进行门锁设置！");
    QTest::newRow("自动采集") << QStringLiteral("doors") << 24 << QStringLiteral("没有门禁控制器");
    QTest::newRow("数据采集") << QStringLiteral("doors") << 20 << QString();
    QTest::newRow("卡操作") << QStringLiteral("doors") << 17 << QStringLiteral("请先对门锁进行设置");
    QTest::newRow("压缩卡机") << QStringLiteral("faka") << 31 << QString();
    QTest::newRow("大厦管理") << QStringLiteral("department") << 15 << QString();
    QTest::newRow("用户信息") << QStringLiteral("department") << 18 << QString();
}

void TestReadFailures::failedReadIsNotTakenForNone()
{
    QFETCH(QString, table);
    QFETCH(int, tool);
    QFETCH(QString, noneWording);
    LineHome h(LineHome::Wire::Memory);
    h.home.exec(QStringLiteral("ALTER TABLE %1 RENAME TO elsewhere").arg(table));
    login w;
    QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("Tuser")), QStringLiteral("quorvy"));
    QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("tpasswd")), QStringLiteral("quorvy"));
    if (tool < 0)
        w.findChild<QPushButton*>(QStringLiteral("Cmdok"))->click();
    menu m;
    m.load();
    if (tool > 0) {
        h.prompts.clear();
        m.triggerTool(tool);
    }
    // The timed collection tells its outcome in the main window once it closed.
    QTRY_VERIFY_WITH_TIMEOUT(tool != 24 || !m.openWindow(tool), 30000);
    QStringList told = h.prompts.texts() << m.findChild<QLabel*>(QStringLiteral("collectPanel"))->text();
    for (const QLabel* l : tool > 0 && m.openWindow(tool) ? m.openWindow(tool)->findChildren<QLabel*>() : QList<QLabel*>())
        told << l->text();
    const QString all = told.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("数据库操作失败")) && (noneWording.isEmpty() || !all.contains(noneWording)),
             qPrintable(all));
}

QTEST_MAIN(TestReadFailures)
#include "tst_readfailures.moc"
