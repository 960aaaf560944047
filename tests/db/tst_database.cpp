/*
 * Checks the program's SQLite database layer from end to end: what a new door.db holds, the key
 * and name rules of its tables, how opening refuses foreign or broken files without changing a
 * byte, password digests, date text, compaction and its refusals, file modes, progress reports and
 * per-connection settings. Most cases start from a TestHome and drive Database's shared connection
 * through openShared, closeShared and closeAndCompact, then reopen and count rows to show nothing
 * was lost. Cases that call ProgramFolder::set point it at a QTemporaryDir, so door.db and its
 * -wal and -shm logs appear there. Data-driven cases pair a _data slot that builds rows with a
 * same-named slot that reads them through QFETCH.
 */
#include "session/Session.h"
#include "db/Database.h"
#include "db/DateText.h"
#include "db/EditableGridModel.h"
#include "db/Password.h"
#include "db/ProgramFolder.h"
#include "db/Schema.h"
#include "support/DigestCostScope.h"
#include "support/LockWaitScope.h"
#include "support/TestHome.h"

#include "admin/BackupRestore.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <argon2.h>
#include <sys/stat.h>

namespace {

// Returns the SHA-256 of the whole file, so a hash taken before an open attempt can be compared
// with one taken after. If the file cannot be opened, readAll yields no bytes and the result is
// the hash of empty input.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Prepares one statement on the given connection, binds the values by position in list order, and
// returns only whether exec succeeded. This lets a case assert that a statement is refused without
// reading the error.
bool tryExec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

}  // namespace

// Each private slot is one QtTest case, run in declaration order. A slot ending in _data supplies
// rows to the slot with the same name minus that suffix.
class DatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void deliveredSystemRows();
    void deliveredOperator();
    void fakaplJoinsHolders();
    void duplicateKeysRefused();
    void namesResolveWithoutCase();
    void firstStartCreatesDatabase();
    void foreignFileIsLeftUntouched();
    void eachFailureHasItsOwnWords_data();
    void eachFailureHasItsOwnWords();
    void missingSystemRowsTakeDefaults();
    void passwordDigest();
    void passwordMatching_data();
    void passwordMatching();
    void olderDigestsNeedUpgrade();
    void programFolderAndCopiesAreForTheOwnerOnly();
    void dateText();
    void compactionKeepsEveryRow();
    void aLinkedDatabaseStaysWhereItPoints();
    void failedCompactionLeavesDatabaseWhole();
    void staleLogsNeverPairWithNewFile();
    void compactionRefusedWhileAnotherConnectionHoldsTheFile();
    void anotherProgramArrivingDuringTheCompactionKeepsItsRows_data();
    void anotherProgramArrivingDuringTheCompactionKeepsItsRows();
    void newDatabaseIgnoresLogsLeftBehind();
    void longStepsReportTheirProgress_data();
    void longStepsReportTheirProgress();
    void everyConnectionTakesTheProgramsSettings();
};

void DatabaseTest::deliveredSystemRows()
{
    TestHome home;
    // A fresh database holds exactly five system rows. They are compared in rowid order as
    // name|zhi|detail|dw, so an empty field shows as nothing between two bars.
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM system")).toInt(), 5);
    QSqlQuery q(home.db());
    q.exec(QStringLiteral("SELECT name, zhi, detail, dw FROM system ORDER BY rowid"));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                  q.value(2).toString(), q.value(3).toString());
    QCOMPARE(rows, QStringList({QStringLiteral("串口号|1||"), QStringLiteral("通讯设置|0|9600,n,8,1|"),
                                QStringLiteral("输入缓冲区|2048||字节"), QStringLiteral("输出缓冲区|512||字符"),
                                QStringLiteral("发卡机|1||")}));
    // Every other table starts empty.
    for (const QString& t : Schema::requiredObjects()) {
        // system and user are the only objects delivered with rows, so they are skipped; every
        // other object that Schema requires must count zero.
        if (t == QLatin1String("system") || t == QLatin1String("user"))
            continue;
        // The name is double-quoted so that it is read as an identifier, whatever characters it
        // contains.
        QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t)).toInt(), 0);
    }
    // Session must already carry the delivered values once TestHome is built. For example, PortNo
    // is 1, and TitlePrefix is null because the 串口号 row's detail is empty (the later update of
    // that row shows TitlePrefix comes from it).
    QCOMPARE(Session::PortNo, qint16(1));
    QCOMPARE(Session::CommSettings, QStringLiteral("9600,n,8,1"));
    QCOMPARE(Session::InBufSize, qint16(2048));
    QCOMPARE(Session::OutBufSize, qint16(512));
    QCOMPARE(Session::ReaderAddress, qint16(1));
    QCOMPARE(Session::TitlePrefix, QString());
}

void DatabaseTest::deliveredOperator()
{
    // The check on the m=65536,t=3,p=1 prefix below needs TestHome built with ProgramDigests, so
    // that the digest is made at the program's own cost.
    TestHome home(TestHome::ProgramDigests);
    QSqlQuery q(home.db());
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM user")));
    QVERIFY(q.next());
    const QSqlRecord rec = q.record();
    // The one user row has 32 columns: the name, the digest, then 30 flags, each of which must
    // read as true through DateText::toBool.
    QCOMPARE(rec.count(), 32);
    // The delivered operator's name is also its password, as the matches call two lines down
    // shows.
    QCOMPARE(q.value(0).toString(), QStringLiteral("quorvy"));
    // The password is not stored, only its digest.
    QVERIFY(q.value(1).toString().startsWith(QLatin1String("$argon2id$v=19$m=65536,t=3,p=1$")));
    QVERIFY(Password::matches(QStringLiteral("quorvy"), q.value(1).toString()));
    for (int i = 2; i < 32; ++i)
        QVERIFY2(DateText::toBool(q.value(i)), qPrintable(rec.fieldName(i)));
    // usersetting and usermanage take positions 2 and 3. Rights r0 to r27 sit wherever
    // Schema::rightPosition puts them, and these 2 + 28 flags fill columns 2 to 31.
    QCOMPARE(rec.indexOf(QStringLiteral("usersetting")), 2);
    QCOMPARE(rec.indexOf(QStringLiteral("usermanage")), 3);
    for (int n = 0; n <= 27; ++n)
        QCOMPARE(rec.indexOf(QStringLiteral("r%1").arg(n)), Schema::rightPosition(n));
    // There is exactly one delivered user.
    QVERIFY(!q.next());
}

void DatabaseTest::fakaplJoinsHolders()
{
    TestHome home;
    // One holder in people and three faka rows for that card at addresses 1, 2 and 3.
    home.exec(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门) VALUES ('000123', '张三', '一号楼')"));
    for (int addr : {1, 2, 3})
        home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号, ctrl_state1, ctrl_state2) VALUES (?, ?, ?, 0, 0)"),
                  {addr, QStringLiteral("000123"), QStringLiteral("0001234567")});
    // fakapl gives one row per faka row, each joined with the holder by 卡号, so the holder's name
    // appears three times.
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM fakapl WHERE 卡号 = '000123' AND 姓名 = '张三'")).toInt(), 3);
    // faka itself keeps one row per address and card.
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM faka WHERE 地址 = 2 AND 卡号 = '000123'")).toInt(), 1);
    // A card whose holder row is missing still shows.
    home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (5, '999999')"));
    // With no people row for 999999, fakapl still returns the faka row, with 姓名 null, so faka rows
    // without a holder are kept.
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM fakapl WHERE 卡号 = '999999' AND 姓名 IS NULL")).toInt(), 1);
    // The columns come in their fixed order.
    QSqlQuery q(home.db());
    q.exec(QStringLiteral("SELECT * FROM fakapl"));
    QStringList cols;
    for (int i = 0; i < q.record().count(); ++i)
        cols << q.record().fieldName(i);
    // Fifteen columns in exactly this order; any reorder, or any column added or dropped, fails
    // the comparison.
    QCOMPARE(cols.join(QLatin1Char(',')),
             QStringLiteral("地址,卡号,开始日期,截止日期,开始星期,截止星期,开始时间,截止时间,物理卡号,ctrl_state1,"
                            "ctrl_state2,姓名,部门,职务,身份证号"));
}

void DatabaseTest::duplicateKeysRefused()
{
    TestHome home;
    QSqlDatabase db = home.db();
    // faka is unique on the pair (地址, 卡号): the same pair twice is refused, but the same card at
    // address 2 is accepted.
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (1, '000001')")));
    QVERIFY(!tryExec(db, QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (1, '000001')")));
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO faka (地址, 卡号) VALUES (2, '000001')")));
    // people is unique on 卡号 alone.
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO people (卡号) VALUES ('000001')")));
    QVERIFY(!tryExec(db, QStringLiteral("INSERT INTO people (卡号) VALUES ('000001')")));
    // datakq is unique on (卡号, 日期).
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO datakq (卡号, 日期) VALUES ('000001', '2026-01-02')")));
    QVERIFY(!tryExec(db, QStringLiteral("INSERT INTO datakq (卡号, 日期) VALUES ('000001', '2026-01-02')")));
    // This is refused next to the delivered row, which holds "quorvy" in lower case.
    QVERIFY(!tryExec(db, QStringLiteral("INSERT INTO user (sysname) VALUES ('QUORVY')")));
    // doors is unique on 地址.
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO doors (地址) VALUES (7)")));
    QVERIFY(!tryExec(db, QStringLiteral("INSERT INTO doors (地址) VALUES (7)")));
}

void DatabaseTest::namesResolveWithoutCase()
{
    TestHome home;
    QSqlDatabase db = home.db();
    // Tables and columns are named here in mixed case, against the lower-case names used
    // elsewhere. SQLite matches identifiers without regard to ASCII case, so Dfaka and dfaka, or
    // flagio and flagIO, name the same object.
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO Dfaka (地址, 卡号, 日期) VALUES (1, '000001', '2026-01-02')")));
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM dfaka")).toInt(), 1);
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO DATA (地址, 卡号, flagio) VALUES (1, '000001', '锁一进')")));
    QCOMPARE(home.scalar(QStringLiteral("SELECT flagIO FROM data")).toString(), QStringLiteral("锁一进"));
    QVERIFY(tryExec(db, QStringLiteral("INSERT INTO doors (地址, Delay1) VALUES (3, 0.5)")));
    QCOMPARE(home.scalar(QStringLiteral("SELECT delay1 FROM Doors")).toDouble(), 0.5);
    // The same holds for fakaPl and DataPt, which must resolve and start empty.
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM fakaPl")).toInt(), 0);
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM DataPt")).toInt(), 0);
}

void DatabaseTest::firstStartCreatesDatabase()
{
    QTemporaryDir dir;
    // The folder is empty, so openShared finds no door.db and must build one.
    ProgramFolder::set(dir.path());
    const Database::OpenResult r = Database::openShared();
    // The first open reports Created, leaves door.db in place, and leaves no door.db.new behind.
    QCOMPARE(r.status, Database::OpenStatus::Created);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("door.db"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("door.db.new"))));
    Database::closeShared();
    // Once the file exists, a second open reports Opened.
    QCOMPARE(Database::openShared().status, Database::OpenStatus::Opened);
    Database::closeShared();
}

void DatabaseTest::foreignFileIsLeftUntouched()
{
    QTemporaryDir dir;
    ProgramFolder::set(dir.path());
    const QString file = dir.filePath(QStringLiteral("door.db"));

    // A file that is not a database at all.
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length 44 is given explicitly because the text holds an embedded \0; without it,
        // QByteArray would stop at that byte.
        f.write(QByteArray("Standard Jet DB\0 this is an old Access file", 44));
    }
    const QByteArray before = fileHash(file);
    Database::OpenResult r = Database::openShared();
    // The refusal leaves the shared connection closed, the file's hash unchanged, and no -wal log
    // beside it.
    QCOMPARE(r.status, Database::OpenStatus::NotDatabase);
    QVERIFY(!Database::sharedIsOpen());
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));

    // An SQLite database of another program.
    QFile::remove(file);
    {
        // A valid SQLite file whose only table is notes. It opens as SQLite but lacks the
        // program's schema, so it must be classed NotDoorDatabase.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QVERIFY(tryExec(other, QStringLiteral("CREATE TABLE notes (t TEXT)")));
        other.close();
    }
    // Called after the block ends, so no QSqlDatabase handle for "other" is still alive; Qt warns
    // when a connection still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    const QByteArray before2 = fileHash(file);
    r = Database::openShared();
    QCOMPARE(r.status, Database::OpenStatus::NotDoorDatabase);
    QCOMPARE(fileHash(file), before2);
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
}

// QTest::addColumn and QFETCH need these enum types registered with the meta-type system.
Q_DECLARE_METATYPE(Database::OpenStatus)

enum class Fault { NotADatabase, OtherProgramsDatabase, Damaged, Locked, ReadOnly, Unreadable, Folder };
Q_DECLARE_METATYPE(Fault)

void DatabaseTest::eachFailureHasItsOwnWords_data()
{
    // Each row gives how to spoil the file, the status openShared must return, and a phrase the
    // user's message must contain.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Database::OpenStatus>("status");
    QTest::addColumn<QString>("words");
    QTest::newRow("not a database") << Fault::NotADatabase << Database::OpenStatus::NotDatabase
                                    << QStringLiteral("不是数据库文件");
    QTest::newRow("another program's database") << Fault::OtherProgramsDatabase
                                                << Database::OpenStatus::NotDoorDatabase
                                                << QStringLiteral("不是门禁系统的数据库");
    QTest::newRow("damaged") << Fault::Damaged << Database::OpenStatus::Damaged << QStringLiteral("已损坏");
    QTest::newRow("locked by another program") << Fault::Locked << Database::OpenStatus::Locked
                                               << QStringLiteral("正被其他程序锁住");
    // Refused even where the account (root) could read or write it anyway.
    QTest::newRow("mode 0444") << Fault::ReadOnly << Database::OpenStatus::CannotWrite << QStringLiteral("不能写入");
    // Mode 0200 is write-only for the owner.
    QTest::newRow("mode 0200") << Fault::Unreadable << Database::OpenStatus::CannotRead << QStringLiteral("不能读取");
    QTest::newRow("a folder") << Fault::Folder << Database::OpenStatus::NotAFile << QStringLiteral("是一个文件夹");
}

void DatabaseTest::eachFailureHasItsOwnWords()
{
    QFETCH(Fault, fault);
    QFETCH(Database::OpenStatus, status);
    QFETCH(QString, words);
    // The locked file is held for as long as the test runs: the refusal
    // comes as well after a short wait as after the program's.
    const LockWaitScope shortLockWaits;
    QTemporaryDir dir;
    ProgramFolder::set(dir.path());
    // livePath is door.db inside the folder just set.
    const QString file = Database::livePath();
    // Prepares the file for the row: 4096 'x' bytes with no SQLite header; a folder under the
    // database's own file name; an SQLite file of another schema; or, for every other fault, a
    // delivered database made by createDelivered without opening the shared connection.
    if (fault == Fault::NotADatabase) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (fault == Fault::Folder) {
        QVERIFY(QDir(dir.path()).mkdir(Database::fileName()));
    } else if (fault == Fault::OtherProgramsDatabase) {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(file);
            QVERIFY(other.open());
            QVERIFY(tryExec(other, QStringLiteral("CREATE TABLE notes (t TEXT)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else {
        QVERIFY(Database::createDelivered(file));
    }
    if (fault == Fault::Damaged) {
        // The table list on the first page is overwritten past the header.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Offset 100 is where the SQLite file header ends. The file still begins as a database, so
        // it is classed Damaged rather than NotDatabase.
        f.seek(100);
        f.write(QByteArray(2000, '\x5a'));
    }
    // In the form a || b, the permission change runs, and must succeed, only in its own row; 0444
    // leaves the file read-only for everyone.
    QVERIFY(fault != Fault::ReadOnly || QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Only the owner's write bit is left: mode 0200.
    QVERIFY(fault != Fault::Unreadable || QFile::setPermissions(file, QFile::WriteOwner));
    QSqlDatabase holder;
    // The holder takes exclusive locking mode, opens an exclusive transaction and writes inside
    // it, keeping door.db locked while openShared runs.
    if (fault == Fault::Locked) {
        holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(file);
        QVERIFY(holder.open());
        QVERIFY(tryExec(holder, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(tryExec(holder, QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(tryExec(holder, QStringLiteral("DELETE FROM asta")));
    }
    // The hash is taken after all setup, so the baseline includes whatever the setup did and only
    // openShared's effect is measured.
    const QByteArray before = fileHash(file);
    const Database::OpenResult r = Database::openShared();
    // The lock is released only after openShared has returned, so it held for the whole attempt.
    // ROLLBACK undoes the DELETE, and resetting holder drops the last handle before
    // removeDatabase.
    if (fault == Fault::Locked) {
        tryExec(holder, QStringLiteral("ROLLBACK"));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
    // Whatever the fault, the shared connection stays closed. The message contains the row's
    // phrase and the sentence saying the file was not changed, and it ends with a non-empty
    // r.detail.
    QCOMPARE(r.status, status);
    QVERIFY(!Database::sharedIsOpen());
    const QString message = Database::openMessage(r, file);
    QVERIFY2(message.contains(words), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("该文件没有被改动")), qPrintable(message));
    QVERIFY2(message.endsWith(r.detail) && !r.detail.isEmpty(), qPrintable(message));
    // The other-program phrase appears only for that fault, so it is never reused for another one.
    QCOMPARE(message.contains(QStringLiteral("不是门禁系统的数据库")), fault == Fault::OtherProgramsDatabase);
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
}

void DatabaseTest::missingSystemRowsTakeDefaults()
{
    TestHome home;
    // Each row is spoiled in its own way: two rows are removed, 串口号 loses both fields, 通讯设置's
    // detail is only blanks, and 输出缓冲区's zhi is 99999, which is beyond qint16's 32767 (a plain
    // cast would give -31073). Every value must fall back to its default.
    home.exec(QStringLiteral("DELETE FROM system WHERE name IN ('输入缓冲区', '发卡机')"));
    home.exec(QStringLiteral("UPDATE system SET zhi = NULL, detail = NULL WHERE name = '串口号'"));
    home.exec(QStringLiteral("UPDATE system SET detail = '  ' WHERE name = '通讯设置'"));
    home.exec(QStringLiteral("UPDATE system SET zhi = 99999 WHERE name = '输出缓冲区'"));
    // reset clears what TestHome loaded, so the checks below see only this load.
    Session::reset();
    Session::loadSystemSettings(home.db());
    QCOMPARE(Session::PortNo, qint16(1));
    QCOMPARE(Session::TitlePrefix, QString());
    QCOMPARE(Session::CommSettings, QStringLiteral("9600,n,8,1"));
    QCOMPARE(Session::InBufSize, qint16(2048));
    QCOMPARE(Session::OutBufSize, qint16(512));
    QCOMPARE(Session::ReaderAddress, qint16(1));

    // A second load without reset overwrites what is there: zhi 3 becomes PortNo, and detail is
    // taken as stored, leading blank included.
    home.exec(QStringLiteral("UPDATE system SET zhi = 3, detail = ' 阳光大厦' WHERE name = '串口号'"));
    Session::loadSystemSettings(home.db());
    QCOMPARE(Session::PortNo, qint16(3));
    QCOMPARE(Session::TitlePrefix, QStringLiteral(" 阳光大厦"));
}

void DatabaseTest::passwordDigest()
{
    // The digest is made from " Secret ", yet the reference library verifies it against "secret"
    // below, so the text is trimmed and lower-cased before hashing.
    const QString d = Password::digest(QStringLiteral(" Secret "));
    // 64 MiB, 3 passes, one lane; a 16-byte salt and a 32-byte hash.
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2id\\$v=19\\$m=65536,t=3,p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
    // Unpadded base64 of 16 bytes is 22 characters (128 bits / 6, rounded up), and of 32 bytes it
    // is 43 characters.
    QVERIFY2(form.match(d).hasMatch(), qPrintable(d));
    // A digest made at the program's own cost needs no upgrade.
    QVERIFY(!Password::needsUpgrade(d));
    // The standard form: the reference implementation reads it.
    QCOMPARE(argon2id_verify(d.toLatin1().constData(), "secret", 6), int(ARGON2_OK));
    // Two digests of one password differ by their salt.
    const QString again = Password::digest(QStringLiteral("secret"));
    QVERIFY(form.match(again).hasMatch());
    // Split on '$', field 4 is the salt ("", argon2id, v=19, m=..., salt, hash). Two digests of
    // one password must differ there, so the salt is fresh each time.
    QVERIFY(again.section(QLatin1Char('$'), 4, 4) != d.section(QLatin1Char('$'), 4, 4));
}

namespace {
// The password "quorvy" as the program stored it before Argon2id.
const char* const kOldDigest =
    "pbkdf2-sha256$20000$6345c99a86f3b970dea4ae99f63eac69$aaf220d414787da91c20eff3634cc00da7cbb0f4638b771d838a05960cfacbe4";
}  // namespace

void DatabaseTest::passwordMatching_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // Reading the field does not depend on the cost: a cheap digest keeps
    // the many checks of this table quick.
    static const QString argon = [] {
        // static: the digest is made once per process, at the cheap cost, while the scope is alive
        // inside the lambda.
        const DigestCostScope cheap = DigestCostScope::cheap();
        return Password::digest(QStringLiteral(" Secret "));
    }();
    const QString old = QString::fromLatin1(kOldDigest);
    const QStringList parts = argon.split(QLatin1Char('$'));   // "", argon2id, v=19, m=..., salt, hash
    // Returns the fields of the good digest with field i replaced, joined again. Each malformed
    // row below spoils exactly one field.
    const auto withPart = [&parts](int i, const QString& text) {
        QStringList p = parts;
        p[i] = text;
        return p.join(QLatin1Char('$'));
    };
    // The fourth character of the hash is switched between 'A' and 'B'. It stays valid base64 of
    // the same length, so only the comparison can reject it.
    QString flipped = parts.at(5);
    flipped[3] = flipped.at(3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    QTest::newRow("argon2id") << argon << QStringLiteral("secret") << true;
    // Typed text is trimmed and case-folded before the check, so "  SeCRET " matches, but an empty
    // entry never does.
    QTest::newRow("argon2id, case and blanks") << argon << QStringLiteral("  SeCRET ") << true;
    QTest::newRow("argon2id, wrong") << argon << QStringLiteral("secret1") << false;
    QTest::newRow("argon2id, empty") << argon << QString() << false;
    // The older pbkdf2 form follows the same loose rule for case and blanks.
    QTest::newRow("pbkdf2") << old << QStringLiteral("quorvy") << true;
    QTest::newRow("pbkdf2, case and blanks") << old << QStringLiteral(" QuorVY") << true;
    QTest::newRow("pbkdf2, wrong") << old << QStringLiteral("quorv") << false;
    // Whatever else the field holds matches nothing, itself included.
    QTest::newRow("plain text") << QStringLiteral("secret") << QStringLiteral("secret") << false;
    QTest::newRow("empty") << QString() << QString() << false;
    // Every malformed field must yield false. For example, "hash not base64" keeps 43 characters
    // (42 plus '!'), so only the alphabet is wrong; "memory beyond reason" asks for 4294967295
    // KiB; and t=0, p=0, v=16 and argon2i are each refused.
    QTest::newRow("hash changed") << withPart(5, flipped) << QStringLiteral("secret") << false;
    QTest::newRow("hash cut") << withPart(5, parts.at(5).left(20)) << QStringLiteral("secret") << false;
    QTest::newRow("hash not base64") << withPart(5, parts.at(5).left(42) + QLatin1Char('!')) << QStringLiteral("secret")
                                     << false;
    QTest::newRow("no salt") << withPart(4, QString()) << QStringLiteral("secret") << false;
    QTest::newRow("memory beyond reason") << withPart(3, QStringLiteral("m=4294967295,t=3,p=1"))
                                          << QStringLiteral("secret") << false;
    QTest::newRow("no passes") << withPart(3, QStringLiteral("m=65536,t=0,p=1")) << QStringLiteral("secret") << false;
    QTest::newRow("no lanes") << withPart(3, QStringLiteral("m=65536,t=3,p=0")) << QStringLiteral("secret") << false;
    QTest::newRow("other version") << withPart(2, QStringLiteral("v=16")) << QStringLiteral("secret") << false;
    QTest::newRow("argon2i") << withPart(1, QStringLiteral("argon2i")) << QStringLiteral("secret") << false;
    QTest::newRow("cut short") << argon.left(40) << QStringLiteral("secret") << false;
    // The old form with 2000000000 rounds, and with the digest's last two characters cut, must not
    // match either.
    QTest::newRow("pbkdf2, rounds beyond reason")
        << QString::fromLatin1(kOldDigest).replace(QStringLiteral("$20000$"), QStringLiteral("$2000000000$"))
        << QStringLiteral("quorvy") << false;
    QTest::newRow("pbkdf2, digest cut") << old.left(old.size() - 2) << QStringLiteral("quorvy") << false;
}

void DatabaseTest::passwordMatching()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // The typed text comes first and the stored field second.
    QCOMPARE(Password::matches(typed, stored), matches);
}

void DatabaseTest::olderDigestsNeedUpgrade()
{
    // The pbkdf2 form always needs an upgrade.
    QVERIFY(Password::needsUpgrade(QString::fromLatin1(kOldDigest)));
    // An Argon2id digest made with less memory or fewer passes.
    char weaker[128];
    // Only the first salt byte is 7 and the rest are zero. A fixed salt is enough here, since only
    // the cost parameters matter.
    const unsigned char salt[16] = {7};
    // The arguments are 2 passes, 19456 KiB and one lane, then "secret" (6 bytes), the 16-byte
    // salt, a 32-byte hash, and a 128-byte buffer for the encoded text. All of this is below the
    // program's 65536 KiB and 3 passes.
    QCOMPARE(argon2id_hash_encoded(2, 19456, 1, "secret", 6, salt, sizeof salt, 32, weaker, sizeof weaker), int(ARGON2_OK));
    // The weaker digest still matches, with case folded, yet it must be upgraded.
    QVERIFY(Password::matches(QStringLiteral("Secret"), QString::fromLatin1(weaker)));
    QVERIFY(Password::needsUpgrade(QString::fromLatin1(weaker)));
    // One made at a lowered cost needs none while that cost holds, and the
    // upgrade once the program's own is back.
    QString cheap;
    {
        const DigestCostScope scope = DigestCostScope::cheap();
        cheap = Password::digest(QStringLiteral("secret"));
        // Under the cheap scope a digest costs m=8,t=1 and counts as current.
        QVERIFY(cheap.startsWith(QLatin1String("$argon2id$v=19$m=8,t=1,p=1$")));
        QVERIFY(Password::matches(QStringLiteral("Secret"), cheap));
        QVERIFY(!Password::needsUpgrade(cheap));
    }
    // Once the scope ends, the same digest needs an upgrade, so needsUpgrade measures against the
    // cost in force at the time it is called.
    QVERIFY(Password::needsUpgrade(cheap));
}

void DatabaseTest::dateText()
{
    // Dates are written as yyyy-MM-dd and times as HH:mm:ss, with zero padding: 9:05:07 becomes
    // "09:05:07".
    QCOMPARE(DateText::fromDate(QDate(2004, 12, 7)), QStringLiteral("2004-12-07"));
    QCOMPARE(DateText::fromTime(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    QCOMPARE(DateText::toDate(QStringLiteral("2004-12-07")), QDate(2004, 12, 7));
    QCOMPARE(DateText::toTime(QStringLiteral("09:05:07")), QTime(9, 5, 7));
    // A full date-time text yields just its time part.
    QCOMPARE(DateText::toTime(QStringLiteral("2004-12-07 23:59:00")), QTime(23, 59, 0));
    // A null variant gives an invalid date, and an invalid QDate binds as a null value.
    QVERIFY(!DateText::toDate(QVariant()).isValid());
    QVERIFY(DateText::bindDate(QDate()).isNull());
    // Null and 0 are false; -1 is true.
    QVERIFY(!DateText::toBool(QVariant()));
    QVERIFY(DateText::toBool(-1));
    QVERIFY(!DateText::toBool(0));
}

void DatabaseTest::compactionKeepsEveryRow()
{
    TestHome home;
    {
        QSqlDatabase db = home.db();
        db.transaction();
        // Inserting 2000 rows in one transaction keeps the case quick. Addresses cycle i % 100
        // over 0 to 99, and 卡号 is i zero-padded to six digits (42 becomes "000042").
        for (int i = 0; i < 2000; ++i)
            home.exec(QStringLiteral("INSERT INTO data (地址, 卡号, 日期, 时间, flag, flagIO) VALUES (?, ?, ?, ?, 1, '锁一进')"),
                      {i % 100, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("2026-12-01"),
                       QStringLiteral("08:00:00")});
        db.commit();
        // Addresses 50 to 99 are half of each cycle, so 1000 rows must remain.
        home.exec(QStringLiteral("DELETE FROM data WHERE 地址 >= 50"));
    }
    QString error;
    // Compaction closes the shared connection. Afterwards dbs.db, the file the compaction writes,
    // is gone, as are door.db's -wal and -shm logs, and door.db passes checkFile.
    QVERIFY2(Database::closeAndCompact(&error), qPrintable(error));
    QVERIFY(!Database::sharedIsOpen());
    QVERIFY(!QFile::exists(home.file(QStringLiteral("dbs.db"))));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("door.db-wal"))));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("door.db-shm"))));
    QVERIFY(Database::checkFile(home.file(QStringLiteral("door.db"))));
    // The compacted file keeps the number of its shape.
    int version = -1;
    {
        // A separate connection reads the schema version, since the shared one is closed.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(home.file(QStringLiteral("door.db")));
        if (raw.open())
            version = Schema::version(raw);
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    QCOMPARE(version, Schema::currentVersion());
    // After reopening, the 1000 surviving rows and the one user are all there.
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM data")).toInt(), 1000);
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM user")).toInt(), 1);
}

// door.db may link to a file on another disk, which is the one SQLite
// works on: its logs lie beside it, and the compaction replaces it.
void DatabaseTest::aLinkedDatabaseStaysWhereItPoints()
{
    TestHome home;
    QTemporaryDir disk;
    const QString real = disk.filePath(QStringLiteral("site.db")), link = home.file(QStringLiteral("door.db"));
    // The shared connection is closed before the file is moved out from under it.
    Database::closeShared();
    // door.db is moved to another folder and replaced by a symlink pointing to it.
    QVERIFY(QFile::rename(link, real) && QFile::link(real, link) && Database::openShared().ok());
    home.exec(QStringLiteral("INSERT INTO department (部门) VALUES ('另一个盘')"));
    QVERIFY(Database::closeAndCompact());
    // After compaction door.db is still a link, and the target folder holds only site.db: no
    // dbs.db, -wal or -shm is left beside the real file (Hidden makes dot files count too).
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("site.db")});
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM department WHERE 部门 = '另一个盘'")).toInt(), 1);
}

void DatabaseTest::failedCompactionLeavesDatabaseWhole()
{
    // The reader below holds the log until the compaction has given up.
    const LockWaitScope shortLockWaits;
    TestHome home;
    home.exec(QStringLiteral("INSERT INTO department (部门) VALUES ('一号楼')"));
    // dbs.db cannot be written: a folder of that name stands in its way.
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("dbs.db")));
    QString error;
    // The compaction fails with a message, and door.db still passes checkFile and reopens with its
    // row.
    QVERIFY(!Database::closeAndCompact(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(Database::checkFile(home.file(QStringLiteral("door.db"))));
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT 部门 FROM department")).toString(), QStringLiteral("一号楼"));

    // Another reader holding the database makes the log impossible to
    // empty: nothing is replaced.
    QDir(home.path()).rmdir(QStringLiteral("dbs.db"));
    // A second connection, "reader", is opened on the same file through openFile.
    Database::OpenResult other = Database::openFile(home.file(QStringLiteral("door.db")), QStringLiteral("reader"));
    QVERIFY(other.ok());
    QSqlDatabase reader = QSqlDatabase::database(QStringLiteral("reader"));
    home.exec(QStringLiteral("INSERT INTO department (部门) VALUES ('二号楼')"));
    // The open transaction with a stepped SELECT keeps the reader's snapshot, and the insert that
    // follows adds log frames newer than that snapshot.
    reader.transaction();
    QSqlQuery hold(reader);
    QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM department")));
    QVERIFY(hold.next());
    home.exec(QStringLiteral("INSERT INTO department (部门) VALUES ('三号楼')"));
    QVERIFY(!Database::closeAndCompact(&error));
    // The query is finished and the transaction rolled back before the connection is removed; only
    // then is the shared connection reopened.
    hold.finish();
    reader.rollback();
    Database::removeConnection(QStringLiteral("reader"));
    // Even this refusal leaves no dbs.db behind, and all three rows are kept.
    QVERIFY(!QFile::exists(home.file(QStringLiteral("dbs.db"))));
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM department")).toInt(), 3);
}

void DatabaseTest::staleLogsNeverPairWithNewFile()
{
    TestHome home;
    home.exec(QStringLiteral("INSERT INTO department (部门) VALUES ('一号楼')"));

    // A log of another database, left as if by an interrupted compaction,
    // lies beside where dbs.db will be written.
    QTemporaryDir otherDir;
    const QString otherFile = otherDir.filePath(QStringLiteral("x.db"));
    // A second delivered database in its own folder. With wal_autocheckpoint=0, its 50 inserts
    // stay in its -wal log.
    QVERIFY(Database::createDelivered(otherFile));
    Database::OpenResult o = Database::openFile(otherFile, QStringLiteral("other"));
    QVERIFY(o.ok());
    {
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other"));
        QSqlQuery q(other);
        q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        for (int i = 0; i < 50; ++i)
            TestHome::exec(other, QStringLiteral("INSERT INTO department (部门) VALUES (?)"), {QStringLiteral("外来%1").arg(i)});
        // The copy is made while "other" is still open, since SQLite checkpoints and deletes the
        // log when its last connection closes.
        QVERIFY(QFile::copy(otherFile + QStringLiteral("-wal"), home.file(QStringLiteral("dbs.db-wal"))));
    }
    Database::removeConnection(QStringLiteral("other"));

    QString error;
    // If those frames had been taken as the new file's log, department would hold 51 rows; the
    // count of 1 shows they were not, and the stray log is removed.
    QVERIFY2(Database::closeAndCompact(&error), qPrintable(error));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("dbs.db-wal"))));
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM department")).toInt(), 1);
    QVERIFY(Database::checkFile(home.file(QStringLiteral("door.db"))));
}

// A second copy of the program (or any other connection) that keeps
// door.db open would go on writing into the replaced file, and every row
// it writes after the compaction would be lost.
void DatabaseTest::compactionRefusedWhileAnotherConnectionHoldsTheFile()
{
    TestHome home;
    home.exec(QStringLiteral("INSERT INTO department (部门) VALUES ('一号楼')"));
    // A second connection opened through openFile keeps door.db in use.
    Database::OpenResult other = Database::openFile(home.file(QStringLiteral("door.db")), QStringLiteral("second"));
    QVERIFY(other.ok());
    QString error;
    // The compaction is refused with a message and writes no dbs.db.
    QVERIFY(!Database::closeAndCompact(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(home.file(QStringLiteral("dbs.db"))));
    {
        QSqlDatabase second = QSqlDatabase::database(QStringLiteral("second"));
        // The second connection can still write after the refusal, and both rows survive a reopen.
        TestHome::exec(second, QStringLiteral("INSERT INTO department (部门) VALUES ('二号楼')"));
    }
    Database::removeConnection(QStringLiteral("second"));
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM department")).toInt(), 2);

    // Once the other connection is gone the compaction goes ahead.
    QVERIFY2(Database::closeAndCompact(&error), qPrintable(error));
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM department")).toInt(), 2);
}

void DatabaseTest::anotherProgramArrivingDuringTheCompactionKeepsItsRows_data()
{
    // The report of the compaction the other program comes at: the first
    // is the copy's end, the second the check of the copy, after the
    // compaction has closed door.db.
    QTest::addColumn<int>("arrival");
    // staysOpen says whether the sqlite3 shell keeps door.db open after committing. told is the
    // phrase the error must contain: the first for a program still holding the file, the second
    // for one that committed and left.
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QString>("told");
    QTest::newRow("while the copy is checked, stays open") << 2 << true << QStringLiteral("数据库正被其他程序使用");
    QTest::newRow("while the copy is checked, closes") << 2 << false << QStringLiteral("数据库在这期间被其他程序改动过");
    QTest::newRow("as the copy ends, closes") << 1 << false << QStringLiteral("数据库在这期间被其他程序改动过");
}

// Another program that opens door.db after the copy is taken and commits
// there keeps its rows, and the logs it holds.
void DatabaseTest::anotherProgramArrivingDuringTheCompactionKeepsItsRows()
{
    QFETCH(int, arrival);
    QFETCH(bool, staysOpen);
    QFETCH(QString, told);
    TestHome home;
    const QString live = home.file(QStringLiteral("door.db"));
    QProcess other;
    // Reports below 750 are ignored. Each report at or above 750 decrements arrival, and the shell
    // starts when arrival reaches 0 (on the first such report for 1, the second for 2). After that
    // arrival is negative and never fires again.
    const Database::Progress arrive = [&](int permille) {
        if (permille < 750 || --arrival != 0)
            return;
        // The sqlite3 shell opens door.db and writes two rows. Output is read until the marker
        // appears or 30 seconds pass in silence, so the rows are committed before the callback
        // returns to the compaction.
        other.start(QStringLiteral("sqlite3"), {live});
        other.write("INSERT INTO department (部门) VALUES ('外来1');\n"
                    "INSERT INTO department (部门) VALUES ('外来2');\n"
                    ".print committed\n");
        QByteArray said;
        while (!said.contains("committed") && other.waitForReadyRead(30000))
            said += other.readAllStandardOutput();
        if (!staysOpen) {
            // Closing stdin ends the shell, which closes door.db before the compaction goes on.
            other.closeWriteChannel();
            other.waitForFinished(30000);
        }
    };
    QString error;
    // The compaction must fail, with the row's phrase in its error.
    QVERIFY(!Database::closeAndCompact(&error, arrive));
    QVERIFY2(error.contains(told), qPrintable(error));
    // A shell still open keeps door.db's -wal and -shm logs; the compaction must not remove them.
    QVERIFY(!staysOpen || (QFile::exists(live + QStringLiteral("-wal")) && QFile::exists(live + QStringLiteral("-shm"))));
    // The shell is ended in every row before reopening. Both of its rows must then be present
    // (LIKE '外来_' allows exactly one character after the prefix).
    other.closeWriteChannel();
    other.waitForFinished(30000);
    QVERIFY(Database::openShared().ok());
    QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM department WHERE 部门 LIKE '外来_'")).toInt(), 2);
}

// door.db removed by hand with its log left behind: the new delivered
// database must not take that log as its own.
void DatabaseTest::newDatabaseIgnoresLogsLeftBehind()
{
    QTemporaryDir dir;
    ProgramFolder::set(dir.path());
    const QString live = dir.filePath(QStringLiteral("door.db"));
    QVERIFY(Database::openShared().ok());
    {
        QSqlDatabase db = Database::shared();
        QSqlQuery q(db);
        // With automatic checkpoints off, all 200 inserts and the DELETE stay in -wal, which the
        // size check confirms.
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        TestHome::exec(db, QStringLiteral("BEGIN"));
        for (int i = 0; i < 200; ++i)
            TestHome::exec(db, QStringLiteral("INSERT INTO department (部门) VALUES (?)"), {QStringLiteral("旧楼%1").arg(i)});
        TestHome::exec(db, QStringLiteral("DELETE FROM user"));
        TestHome::exec(db, QStringLiteral("COMMIT"));
        QVERIFY(QFileInfo(live + QStringLiteral("-wal")).size() > 0);
        // What a crash would leave: the log as it stands.
        QVERIFY(QFile::copy(live + QStringLiteral("-wal"), dir.filePath(QStringLiteral("saved-wal"))));
    }
    // The database and both logs are removed, then only the saved log is put back as door.db-wal,
    // with no door.db beside it.
    Database::closeShared();
    QFile::remove(live);
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("saved-wal")), live + QStringLiteral("-wal")));

    // A replayed log would show 200 departments and no user. The new database must instead have 0
    // departments and its one delivered user, and it must pass checkFile once closed.
    QCOMPARE(Database::openShared().status, Database::OpenStatus::Created);
    QCOMPARE(TestHome::scalar(Database::shared(), QStringLiteral("SELECT count(*) FROM department")).toInt(), 0);
    QCOMPARE(TestHome::scalar(Database::shared(), QStringLiteral("SELECT count(*) FROM user")).toInt(), 1);
    Database::closeShared();
    QVERIFY(Database::checkFile(live));
}

namespace {
int modeOf(const QString& file)
{
    struct stat info;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type. A failed stat gives -1, which never equals an expected mode.
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
}  // namespace

// The database holds people's identity-card numbers, phones and addresses.
// Every mode is checked under the test's own umask (022 as a rule), which
// would leave a file readable by everyone.
void DatabaseTest::programFolderAndCopiesAreForTheOwnerOnly()
{
    QTemporaryDir base;
    const QString fresh = base.filePath(QStringLiteral("site/door"));
    // The argument list is read like argv: program name, then "--home" and the path as two
    // arguments. A new nested folder is created with 0700, where umask 022 would have given 0755.
    QCOMPARE(ProgramFolder::choose({QStringLiteral("door"), QStringLiteral("--home"), fresh}), fresh);
    QCOMPARE(modeOf(fresh), 0700);
    // An existing folder keeps its modes.
    const QString shared = base.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    // The "--home=path" form is accepted too, and it leaves the existing folder at 0755.
    ProgramFolder::choose({QStringLiteral("door"), QStringLiteral("--home=") + shared});
    QCOMPARE(modeOf(shared), 0755);

    ProgramFolder::set(fresh);
    QCOMPARE(Database::openShared().status, Database::OpenStatus::Created);
    const QString live = Database::livePath();
    // A newly created door.db is 0600, and so is its -wal after the first write.
    QCOMPARE(modeOf(live), 0600);
    TestHome::exec(Database::shared(), QStringLiteral("INSERT INTO department (部门) VALUES ('一号楼')"));
    QCOMPARE(modeOf(live + QStringLiteral("-wal")), 0600);

    const QString copy = base.filePath(QStringLiteral("copy.db"));
    // A backup to a new file is also created at 0600.
    QVERIFY(BackupRestore::backup(Database::shared(), copy).ok);
    QCOMPARE(modeOf(copy), 0600);
    // A copy written over an older one, and door.db compacted, keep the
    // modes they had.
    QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0644) == 0);
    QVERIFY(BackupRestore::backup(Database::shared(), copy).ok);
    QCOMPARE(modeOf(copy), 0644);
    QVERIFY(::chmod(QFile::encodeName(live).constData(), 0640) == 0);
    QVERIFY(Database::closeAndCompact());
    QCOMPARE(modeOf(live), 0640);

    // What other parts of the program write (the status file, the spool
    // file, reports saved as PDF) is created under the process's mask.
    const mode_t before = ::umask(022);
    ProgramFolder::restrictNewFiles();
    QFile status(QDir(fresh).filePath(QStringLiteral("SysInf.ini")));
    QVERIFY(status.open(QIODevice::WriteOnly));
    status.close();
    QDir().mkdir(QDir(fresh).filePath(QStringLiteral("reports")));
    ::umask(before);
    QCOMPARE(modeOf(status.fileName()), 0600);
    QCOMPARE(modeOf(QDir(fresh).filePath(QStringLiteral("reports"))), 0700);
}

void DatabaseTest::longStepsReportTheirProgress_data()
{
    QTest::addColumn<QString>("step");
    // The step's last report before it ends, when it has parts.
    QTest::addColumn<int>("between");
    // For compaction, a report of exactly 750 must appear; -1 means no report in between is
    // checked.
    QTest::newRow("compaction") << QStringLiteral("compaction") << 750;
    QTest::newRow("compacted copy") << QStringLiteral("copy") << -1;
    QTest::newRow("page copy") << QStringLiteral("pages") << -1;
    QTest::newRow("check") << QStringLiteral("check") << -1;
}

void DatabaseTest::longStepsReportTheirProgress()
{
    QFETCH(QString, step);
    QFETCH(int, between);
    TestHome home;
    home.db().transaction();
    // 20000 rows in one transaction give each step enough work to report more than once.
    for (int i = 0; i < 20000; ++i)
        home.exec(QStringLiteral("INSERT INTO data (地址, 卡号, 日期, 时间, flag, flagIO) VALUES (?, ?, '2026-12-01', ?, 1, '锁一进')"),
                  {i % 100, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("08:00:00")});
    home.db().commit();
    QList<int> seen;
    // The sink records every permille value in the order it is reported.
    const Database::Progress sink = [&seen](int p) { seen << p; };
    const QString copy = home.file(QStringLiteral("copy.db"));
    bool ok = false;
    if (step == QLatin1String("compaction"))
        ok = Database::closeAndCompact(nullptr, sink);
    else if (step == QLatin1String("copy"))
        ok = Database::copyTo(home.db(), copy, nullptr, sink);
    else if (step == QLatin1String("pages"))
        ok = Database::copyPages(home.file(QStringLiteral("door.db")), copy, nullptr, sink);
    else
        ok = Database::checkFile(home.file(QStringLiteral("door.db")), nullptr, Database::Contents::TablesAndColumns, sink);
    // Each step must succeed, report at least once, end at exactly 1000, and never go back.
    QVERIFY(ok);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), 1000);
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY2(seen.at(i) >= seen.at(i - 1), qPrintable(QString::number(seen.at(i))));
    if (between > 0)
        QVERIFY(seen.contains(between));
    // copyTo works from a connection and copyPages from a file path. Each must leave a copy that
    // passes checkFile, with the source's 20000 rows still in place.
    if (step == QLatin1String("copy") || step == QLatin1String("pages")) {
        QVERIFY(Database::checkFile(copy, nullptr, Database::Contents::TablesAndColumns));
        QCOMPARE(TestHome::scalar(home.db(), QStringLiteral("SELECT count(*) FROM data")).toInt(), 20000);
    }
}

void DatabaseTest::everyConnectionTakesTheProgramsSettings()
{
    TestHome home;
    // A negative cache_size is in KiB, so -65536 is 64 MiB.
    const QString cache = QStringLiteral("PRAGMA cache_size");
    EditableGridModel grid(home.db(), {cache}, {}, {});
    QVERIFY(grid.run([&](QSqlDatabase reader) { return QSqlQuery(cache, reader); }));
    // A third connection, opened through openFile under its own name, is read and then removed
    // before the comparison.
    QVERIFY(Database::openFile(home.file(QStringLiteral("door.db")), QStringLiteral("own")).ok());
    const QList<int> held{home.scalar(cache).toInt(), grid.index(0, 0).data().toInt(),
                          TestHome::scalar(QSqlDatabase::database(QStringLiteral("own")), cache).toInt()};
    Database::removeConnection(QStringLiteral("own"));
    // The shared one, a grid's reader, a file's own: SQLite's -2000 would spill a sort of millions to disk.
    QCOMPARE(held, (QList<int>{-65536, -65536, -65536}));
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(DatabaseTest)
#include "tst_database.moc"
