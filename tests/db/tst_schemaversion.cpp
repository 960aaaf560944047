#include "admin/BackupRestore.h"
#include "admin/CollectSchedule.h"
#include "admin/Initialisation.h"
#include "admin/Form1.h"
#include "db/Database.h"
#include "db/ProgramFolder.h"
#include "db/Schema.h"
#include "support/ReadOnlyMount.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QPushButton>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Hashes the file's bytes so a test can tell whether opening or restoring wrote to it; a file that
// cannot be opened gives an empty array.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs `work` on a connection of its own to `file`.
void withFile(const QString& file, const std::function<void(QSqlDatabase)>& work)
{
    // One fixed connection name, apart from the program's shared connection, so the file is read
    // or changed without going through Database.
    const QString name = QStringLiteral("raw");
    {
        // The inner block lets this QSqlDatabase handle go out of scope before removeDatabase,
        // which Qt expects so that no handle still uses the connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // On failure QVERIFY records it and returns from this helper only, so `work` is skipped
        // but the caller carries on.
        QVERIFY(db.open());
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Reads one value through a throwaway connection, so the check sees what is on disk rather than
// the shared connection's view.
QVariant valueIn(const QString& file, const QString& sql)
{
    QVariant v;
    withFile(file, [&](QSqlDatabase db) { v = TestHome::scalar(db, sql); });
    return v;
}

// Every index with its columns in order, and whether it is unique.
QStringList indexShape(QSqlDatabase db)
{
    QSqlQuery q(db);
    // Only indexes of origin 'c' (made by CREATE INDEX, not by UNIQUE or PRIMARY KEY constraints)
    // are listed, with columns in seqno order, so two lists match only when every such index has
    // the same name, uniqueness and column order, e.g. "data_pass 0 (日期,卡号,时间,flag,地址)".
    q.exec(QStringLiteral("SELECT l.name, l.\"unique\", (SELECT group_concat(name, ',') FROM "
                          "(SELECT name FROM pragma_index_info(l.name) ORDER BY seqno)) FROM sqlite_master m, "
                          "pragma_index_list(m.name) l WHERE m.type = 'table' AND l.origin = 'c' ORDER BY l.name"));
    QStringList shape;
    while (q.next())
        shape << QStringLiteral("%1 %2 (%3)").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return shape;
}

// The reference shape, taken from a new delivered database in a temporary folder; an empty list if
// it cannot be created.
QStringList currentIndexShape()
{
    QStringList shape;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new.db"));
    if (Database::createDelivered(file))
        withFile(file, [&](QSqlDatabase db) { shape = indexShape(db); });
    return shape;
}

// A database as the program made them before their shape was numbered: the
// pass index in its older order beside the day index it replaced, no
// removed-card indexes, department names compared by case and repeated in
// another case, one collected pass.
void writeOlderDatabase(const QString& file)
{
    QVERIFY(Database::createDelivered(file));
    withFile(file, [](QSqlDatabase db) {
        // user_version 0 makes the upgrade start from its first step; department is rebuilt
        // without any constraint, so 'Sales' and 'SALES' both fit, and the one data row is what
        // the upgrade must keep.
        for (const char* sql : {
                 "PRAGMA user_version = 0",
                 "DROP INDEX data_pass",
                 "CREATE INDEX data_pass ON data (卡号, 日期, 时间, flag, 地址)",
                 "CREATE INDEX data_day ON data (日期)",
                 "DROP INDEX data_card_pass", "DROP INDEX data_time", "DROP INDEX data_address", "DROP INDEX people_department",
                 "DROP INDEX people_name", "DROP INDEX people_card_value", "DROP INDEX datakq_department",
                 "DROP INDEX dfaka_department",
                 "DROP INDEX dfaka_name",
                 "DROP INDEX dfaka_address",
                 "DROP INDEX dfaka_card",
                 "DROP INDEX dfaka_day",
                 "DROP TABLE department",
                 "CREATE TABLE department (部门 TEXT)",
                 "INSERT INTO department VALUES ('Sales'), ('财务'), ('SALES')",
                 "INSERT INTO data VALUES (1, '100', '2024-01-02', '08:00:00', 1, '1')",
             })
            TestHome::exec(db, QString::fromUtf8(sql));
    });
}

// A database of `version` as the program made it then, before the
// indexes `later` that the later steps build, with a small site's records.
void writeAtVersion(const QString& file, int version, const QStringList& later)
{
    QVERIFY(Database::createDelivered(file));
    withFile(file, [&](QSqlDatabase db) {
        // Writes 20000 rows: first column i % 100, a six-digit card text i % 3000 (i = 3005 gives
        // '000005'), and a day i % 365 days after 2025-01-01, so the index builds of the later
        // steps have rows to work through.
        TestHome::exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                          "INSERT INTO data SELECT i % 100, printf('%06d', i % 3000), "
                                          "date('2025-01-01', '+' || (i % 365) || ' days'), '08:00:00', 1, '锁一进' FROM n"));
        // Dropping these indexes makes the upgrade build them again, in the steps after `version`.
        for (const QString& index : later)
            TestHome::exec(db, QStringLiteral("DROP INDEX ") + index);
        // The version is set last, after the indexes it stands for are gone.
        TestHome::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    });
}

// Which kind of file writeDatabase puts on disk for a data row.
enum class Shape { Unnumbered, Older, Newer, OlderWithClashingOperators };

void writeDatabase(const QString& file, Shape shape)
{
    switch (shape) {
    case Shape::Unnumbered:
        // As the program made them just before the shape was numbered.
        QVERIFY(Database::createDelivered(file));
        withFile(file, [](QSqlDatabase db) { TestHome::exec(db, QStringLiteral("PRAGMA user_version = 0")); });
        break;
    case Shape::Older: writeOlderDatabase(file); break;
    case Shape::Newer:
        QVERIFY(Database::createDelivered(file));
        withFile(file, [](QSqlDatabase db) {
            // One above the highest version the program knows, so opening must refuse it.
            TestHome::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(Schema::currentVersion() + 1));
        });
        break;
    case Shape::OlderWithClashingOperators:
        // Two operators whose names differ only in case cannot be given the
        // unique name index: the upgrade stops and nothing of it stays.
        writeOlderDatabase(file);
        withFile(file, [](QSqlDatabase db) {
            // The unique operator-name index is dropped first so the clashing name can be
            // inserted.
            TestHome::exec(db, QStringLiteral("DROP INDEX user_sysname"));
            TestHome::exec(db, QStringLiteral("INSERT INTO user (sysname) VALUES ('QUORVY')"));
        });
        break;
    }
}

}  // namespace

// These let QTest::addColumn and QFETCH carry the two enum types.
Q_DECLARE_METATYPE(Shape)
Q_DECLARE_METATYPE(Database::OpenStatus)

class SchemaVersionTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseHasTheCurrentVersion();
    void startOnDatabaseOfAnotherVersion_data();
    void startOnDatabaseOfAnotherVersion();
    void databaseOnReadOnlyMountIsToldSo_data();
    void databaseOnReadOnlyMountIsToldSo();
    void restoreOfAnotherVersion_data();
    void restoreOfAnotherVersion();
    void aFullDiskIsToldAsSuch();
    void upgradeStepsReportWhileTheyRun_data();
    void upgradeStepsReportWhileTheyRun();
};

void SchemaVersionTest::upgradeStepsReportWhileTheyRun_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QList<int>>("reportingSteps");   // the versions they start from
    const QStringList doorCard{"data_address_card"};
    // From version 4 only the door's card index is missing, so the report must come while version
    // 4 is on disk.
    QTest::newRow("the door's card index") << 4 << doorCard << QList<int>{4};
    QTest::newRow("the query indexes, then the door's card index")
        << 2 << doorCard + QStringList{"data_card_pass", "data_time", "data_address", "people_department", "people_name",
                                       "people_card_value", "people_department_nocase", "dfaka_department_nocase", "datakq_name"}
        << QList<int>{2, 4};
}

void SchemaVersionTest::upgradeStepsReportWhileTheyRun()
{
    QFETCH(int, from);
    QFETCH(QStringList, later);
    QFETCH(QList<int>, reportingSteps);
    QTemporaryDir dir;
    ProgramFolder::set(dir.path());
    const QString file = Database::livePath();
    writeAtVersion(file, from, later);
    // The version on disk at each report tells which step was running.
    QSet<int> reportedDuring;
    // Starts at -1 so the check that the last report was 1000 fails when no report comes at all.
    int last = -1;
    const Database::OpenResult r = Database::openShared({}, [&](int permille) {
        last = permille;
        // The 1000 report is left out: by then the file already holds the current version.
        if (permille < 1000)
            reportedDuring << valueIn(file, QStringLiteral("PRAGMA user_version")).toInt();
    });
    QVERIFY(r.ok());
    Database::closeShared();
    for (int step : reportingSteps)
        QVERIFY2(reportedDuring.contains(step), qPrintable(QStringLiteral("no report from version %1").arg(step)));
    QCOMPARE(last, 1000);
    QCOMPARE(valueIn(file, QStringLiteral("PRAGMA user_version")).toInt(), Schema::currentVersion());
    // Whichever version it started from, the door's card index exists afterwards.
    QCOMPARE(valueIn(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'data_address_card'")).toInt(), 1);
}

void SchemaVersionTest::newDatabaseHasTheCurrentVersion()
{
    TestHome home;
    // At least 1, so that 0 stays free to mean an unnumbered database.
    QVERIFY(Schema::currentVersion() >= 1);
    QCOMPARE(Schema::version(home.db()), Schema::currentVersion());
}

void SchemaVersionTest::startOnDatabaseOfAnotherVersion_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<Database::OpenStatus>("status");
    QTest::addColumn<int>("versionAfter");
    QTest::newRow("unnumbered, upgraded") << Shape::Unnumbered << Database::OpenStatus::Opened
                                          << Schema::currentVersion();
    QTest::newRow("older, upgraded") << Shape::Older << Database::OpenStatus::Opened << Schema::currentVersion();
    QTest::newRow("newer, refused") << Shape::Newer << Database::OpenStatus::Newer << Schema::currentVersion() + 1;
    // The failed upgrade leaves user_version at the 0 the older file was written with.
    QTest::newRow("older, upgrade fails") << Shape::OlderWithClashingOperators << Database::OpenStatus::CannotOpen
                                          << 0;
}

void SchemaVersionTest::startOnDatabaseOfAnotherVersion()
{
    QFETCH(Shape, shape);
    QFETCH(Database::OpenStatus, status);
    QFETCH(int, versionAfter);
    QTemporaryDir dir;
    ProgramFolder::set(dir.path());
    const QString file = Database::livePath();
    writeDatabase(file, shape);
    // Taken before opening so the refused newer file can be shown untouched byte for byte.
    const QByteArray before = fileHash(file);

    const Database::OpenResult r = Database::openShared();
    QCOMPARE(r.status, status);
    Database::closeShared();
    QCOMPARE(valueIn(file, QStringLiteral("PRAGMA user_version")).toInt(), versionAfter);
    if (shape == Shape::Newer) {
        QCOMPARE(fileHash(file), before);
        // No "-wal" file beside the database, SQLite's write-ahead log, so the refusal left
        // nothing beside the file either.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QVERIFY(Database::openMessage(r, file).contains(QStringLiteral("较新版本")));
        return;
    }
    if (shape == Shape::OlderWithClashingOperators) {
        // The failed step left the departments as they were.
        QCOMPARE(valueIn(file, QStringLiteral("SELECT count(*) FROM department")).toInt(), 3);
        // dfaka_day, dropped from the older file, was not rebuilt, so no index of an earlier step
        // stayed either.
        QCOMPARE(valueIn(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'dfaka_day'")).toInt(),
                 0);
        return;
    }
    const QStringList current = currentIndexShape();
    // Checks that the reference has the new column order, so an equal comparison below proves the
    // upgrade rebuilt data_pass rather than kept the older one.
    QVERIFY(current.contains(QStringLiteral("data_pass 0 (日期,卡号,时间,flag,地址)")));
    withFile(file, [&current, shape](QSqlDatabase db) {
        QCOMPARE(indexShape(db), current);
        // The unnumbered file was delivered with the current shape and no rows of its own, so only
        // its indexes are compared.
        if (shape == Shape::Unnumbered)
            return;
        QCOMPARE(TestHome::scalar(db, QStringLiteral("SELECT count(*) FROM data")).toInt(), 1);
        // One department of the two spellings, the first one kept; the name
        // is now found and refused in any case.
        QCOMPARE(TestHome::scalar(db, QStringLiteral("SELECT group_concat(部门, '|') FROM department")).toString(),
                 QStringLiteral("Sales|财务"));
        // 'sAlEs' matches the stored 'Sales', so the name is now compared without regard to case.
        QCOMPARE(TestHome::scalar(db, QStringLiteral("SELECT count(*) FROM department WHERE 部门 = 'sAlEs'")).toInt(), 1);
        QSqlQuery q(db);
        // Refused because 'Sales' is already stored.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO department VALUES ('sales')")));
    });
    // An upgraded database opens as it is the next time.
    const QByteArray upgraded = fileHash(file);
    QVERIFY(Database::openShared().ok());
    Database::closeShared();
    QCOMPARE(fileHash(file), upgraded);
}

void SchemaVersionTest::databaseOnReadOnlyMountIsToldSo_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("current database") << false;
    QTest::newRow("older database") << true;
}

void SchemaVersionTest::databaseOnReadOnlyMountIsToldSo()
{
    QFETCH(bool, older);
    // Writes either the older or the current database as door.db in the folder the mount offers.
    ReadOnlyMount mount([older](const QString& folder) {
        const QString file = folder + QStringLiteral("/door.db");
        if (older)
            writeOlderDatabase(file);
        else
            QVERIFY(Database::createDelivered(file));
    });
    // Where no read-only mount can be made here, the test is skipped with the reason the mount
    // gives.
    if (!mount.mounted())
        QSKIP(qPrintable(mount.why()));
    ProgramFolder::set(mount.path());
    const QString file = Database::livePath();
    const QByteArray before = fileHash(file);
    const Database::OpenResult r = Database::openShared();
    // Both the older and the current file give CannotWrite, and the message checks below make sure
    // the older one is not reported as a file that is not this program's database.
    QCOMPARE(r.status, Database::OpenStatus::CannotWrite);
    const QString message = Database::openMessage(r, file);
    QVERIFY2(!message.contains(QStringLiteral("不是门禁系统的数据库")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("不能写入")), qPrintable(message));
    QCOMPARE(fileHash(file), before);
    // The older file stays at version 0, since the upgrade could not write.
    QCOMPARE(valueIn(file, QStringLiteral("PRAGMA user_version")).toInt(), older ? 0 : Schema::currentVersion());
}

void SchemaVersionTest::restoreOfAnotherVersion_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<bool>("restored");
    QTest::newRow("older backup, brought up to date") << Shape::Older << true;
    QTest::newRow("newer backup, refused") << Shape::Newer << false;
}

void SchemaVersionTest::restoreOfAnotherVersion()
{
    QFETCH(Shape, shape);
    QFETCH(bool, restored);
    TestHome home;
    // A department row that only the live database has, so the listing below tells whether the
    // restore replaced the data.
    home.exec(QStringLiteral("INSERT INTO department VALUES ('live')"));
    QTemporaryDir elsewhere;
    const QString backup = elsewhere.filePath(QStringLiteral("copy.db"));
    writeDatabase(backup, shape);
    const QByteArray backupBefore = fileHash(backup);

    // The check made when the backup is chosen must agree with what the restore does.
    QCOMPARE(BackupRestore::checkChoice(backup) == BackupRestore::Choice::Usable, restored);
    const BackupRestore::RestoreOutcome out = BackupRestore::restore(backup);
    QCOMPARE(out.status, restored ? BackupRestore::RestoreStatus::Restored : BackupRestore::RestoreStatus::NotUsable);
    // The backup file itself is never written, even when its contents are upgraded.
    QCOMPARE(fileHash(backup), backupBefore);
    QVERIFY(Database::sharedIsOpen());
    // In both cases the live database ends at the current version: the refused backup left it as
    // it was, the older one was brought up to date.
    QCOMPARE(Schema::version(home.db()), Schema::currentVersion());
    QCOMPARE(home.scalar(QStringLiteral("SELECT group_concat(部门, '|') FROM department")).toString(),
             restored ? QStringLiteral("Sales|财务") : QStringLiteral("live"));
    Form1 window;   // says why a backup of a newer program is refused
    // The file dialog is replaced so that clicking the restore button picks the backup directly.
    window.chooseRestoreFile = [&backup](QWidget*) { return backup; };
    ScriptedPrompter prompts;
    window.findChild<QPushButton*>(QStringLiteral("Command3"))->click();
    // The first prompt starts with the database-version error only when the backup was refused.
    QCOMPARE(prompts.texts().first().startsWith(QStringLiteral("选择数据库错误！\n数据库版本 ")), !restored);
}

// SQLite ends a transaction whose commit finds no space; a rollback's complaint must not hide why.
void SchemaVersionTest::aFullDiskIsToldAsSuch()
{
    FullDisk disk;
    if (!disk.ready)
        QSKIP("cannot mount a small file system here");
    disk.fill();
    // Both writes run against the full disk, and each error text must carry SQLite's full-disk
    // message.
    for (const QString& why : {CollectSchedule::save(Database::shared(), CollectSchedule::manual()).error,
                               Initialisation::run(Database::shared(), QStringLiteral("X")).error})
        QVERIFY2(why.contains(QStringLiteral("database or disk is full")), qPrintable(why));
}

// Generates main() for this test class.
QTEST_MAIN(SchemaVersionTest)
#include "tst_schemaversion.moc"
