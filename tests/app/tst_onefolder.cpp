#include "db/Database.h"
#include "support/OpenWatch.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString program()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../door"));
}

// The program on `home`, without a screen.
void start(QProcess& p, const QString& home, const QString& workingFolder = QString())
{
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program(), {QStringLiteral("--home"), home});
}

// True when process `pid` holds door.db of `home` open.
bool holdsDatabase(qint64 pid, const QString& home)
{
    const QString db = QFileInfo(home + QStringLiteral("/door.db")).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (!db.isEmpty() && fd.symLinkTarget() == db)
            return true;
    }
    return false;
}

// Waits until the program on `home` has passed the folder's lock and opened
// its database (it then shows the login and keeps running).
bool waitForLogin(QProcess& p, const QString& home)
{
    return QTest::qWaitFor([&] { return p.state() == QProcess::Running && holdsDatabase(p.processId(), home); },
                           60000);
}

// Another tool's statement on `db`, in this process: the first value.
int tool(const QString& db, const QString& sql)
{
    const Database::OpenResult opened = Database::openFile(db, QStringLiteral("tool"));
    const int value = opened.ok() ? TestHome::scalar(QSqlDatabase::database(QStringLiteral("tool")), sql).toInt() : -1;
    Database::removeConnection(QStringLiteral("tool"));
    return value;
}

}  // namespace

class OneFolderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartOnTheSameFolderEnds();
    void lockOfAKilledProgramDoesNotBlock();
    void startedInItsFolderWorksElsewhere();
    void aSecondStartThatCannotRunSaysWhy_data();
    void aSecondStartThatCannotRunSaysWhy();
};

void OneFolderTest::initTestCase()
{
    QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
}

void OneFolderTest::secondStartOnTheSameFolderEnds()
{
    QTemporaryDir home;
    QProcess first;
    start(first, home.path());
    QVERIFY(waitForLogin(first, home.path()));
    // The first program keeps its handles; any opening from now on is the
    // second program's.
    OpenWatch watch(OpenWatch::databaseFiles(home.path()));
    QVERIFY(watch.watching());
    // On a loaded machine the first may still be opening its files: the
    // second starts once a whole second has passed without an opening.
    int still = 0;
    for (int i = 0; i < 60 && still < 1; ++i) {
        QTest::qWait(1000);
        still = watch.opened().isEmpty() ? still + 1 : 0;
    }
    QCOMPARE(still, 1);

    QProcess second;
    start(second, home.path());
    // It says why and ends by itself; a login window would keep it running.
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(QString::fromUtf8(second.readAllStandardError())
                .contains(QStringLiteral("门禁管理系统已经在这个文件夹中运行")));
    QCOMPARE(watch.opened(), QStringList());
    // The watch does see an opening.
    QVERIFY(QFile(home.filePath(QStringLiteral("door.db"))).open(QIODevice::ReadOnly));
    QCOMPARE(watch.opened(), QStringList{QStringLiteral("door.db")});
    QCOMPARE(first.state(), QProcess::Running);

    // Another folder is another program.
    QTemporaryDir other;
    QProcess elsewhere;
    start(elsewhere, other.path());
    QVERIFY(waitForLogin(elsewhere, other.path()));
    elsewhere.kill();
    elsewhere.waitForFinished();
    first.kill();
    first.waitForFinished();
}

void OneFolderTest::lockOfAKilledProgramDoesNotBlock()
{
    QTemporaryDir home;
    QProcess killed;
    start(killed, home.path());
    QVERIFY(waitForLogin(killed, home.path()));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    QVERIFY(killed.waitForFinished());
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("door.lock"))));

    QProcess next;
    start(next, home.path());
    QVERIFY2(waitForLogin(next, home.path()), next.readAllStandardError().constData());
    next.kill();
    next.waitForFinished();
}

// Dialogs that Qt opens by itself (the print dialog's file chooser) start in
// the current folder; listing the program folder there would open door.db
// behind SQLite's back.
void OneFolderTest::startedInItsFolderWorksElsewhere()
{
    QTemporaryDir home;
    QProcess p;
    start(p, home.path(), home.path());
    QVERIFY(waitForLogin(p, home.path()));
    const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(p.processId())).symLinkTarget();
    const QString folder = QFileInfo(home.path()).canonicalFilePath();
    p.kill();
    p.waitForFinished();
    QVERIFY(!cwd.isEmpty());
    QVERIFY2(cwd != folder && !cwd.startsWith(folder + QLatin1Char('/')), qPrintable(cwd));
}

void OneFolderTest::aSecondStartThatCannotRunSaysWhy_data()
{
    // "hard" or "symbolic": door.db of the second folder is a link to the
    // first's, on which a program runs; else the KB left on a small disk.
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("told");
    QTest::newRow("a hard link to a running program's door.db") << "hard" << "还有别的名字（硬链接）";
    QTest::newRow("a symbolic link to it") << "symbolic" << "已经在使用数据库";
    QTest::newRow("a full disk, door.db there") << "0" << "磁盘已满";
    QTest::newRow("a few KB left, door.db there") << "16" << "磁盘已满";
}

// Ends saying why, leaving nothing behind, and costs the first program no row.
void OneFolderTest::aSecondStartThatCannotRunSaysWhy()
{
    QFETCH(QString, setUp);
    QFETCH(QString, told);
    QTemporaryDir a, b;
    const QString db = a.filePath(QStringLiteral("door.db")), other = b.filePath(QStringLiteral("door.db"));
    const bool linked = setUp == QLatin1String("hard") || setUp == QLatin1String("symbolic");
    QProcess first, second;
    if (linked) {
        start(first, a.path());
        QVERIFY(waitForLogin(first, a.path()));
        tool(db, QStringLiteral("INSERT INTO department (部门) VALUES ('楼1'), ('楼2'), ('楼3'), ('楼4'), ('楼5')"));
        QVERIFY(setUp == QLatin1String("symbolic") ? QFile::link(db, other) : ::link(qPrintable(db), qPrintable(other)) == 0);
    } else if (::mount("door-test", QFile::encodeName(b.path()).constData(), "tmpfs", 0, "size=1m") != 0) {
        QSKIP("cannot mount a small file system here");
    }
    const auto unmount = qScopeGuard([&] { linked || ::umount2(QFile::encodeName(b.path()).constData(), MNT_DETACH); });
    if (!linked) {
        QVERIFY(Database::createDelivered(other));
        QFile filler(b.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                filler.write(QByteArray(QStorageInfo(b.path()).bytesAvailable() - setUp.toInt() * 1024, 'x')) > 0);
    }
    const QStringList before = QDir(b.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    start(second, b.path());
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains(told));
    QCOMPARE(QDir(b.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    if (linked) {
        first.kill();
        first.waitForFinished();
        QCOMPARE(tool(db, QStringLiteral("SELECT count(*) FROM department WHERE 部门 LIKE '楼_'")), 5);
    }
}

QTEST_MAIN(OneFolderTest)
#include "tst_onefolder.moc"
