/*
 * Reads and writes the doors table: one row per controller address, with name, delay and kind
 * columns for two locks and a door name. rowFromEntries turns the window's typed entries into a
 * DoorRow. add, modify and remove check the address and write inside one Transaction, committing
 * only after every statement has succeeded. Values are bound through textOrNull and realOrNull, so
 * each column gets either NULL or a value of its own type. Removing a controller also deletes its
 * faka rows.
 */
#include "doors/DoorsTable.h"

#include "db/BoundQuery.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QVariant delayColumn(const QString& typed)
{
    // Blank or whitespace-only input stores a NULL of type double, not zero; anything else is
    // handed to delayValue.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType::fromType<double>());
    return delayValue(t);
}

LockColumns columnsFor(const LockEntry& e, bool ticked)
{
    LockColumns c;
    c.name = e.name.trimmed();
    c.delay = delayColumn(e.delay);
    // An unticked lock gets the empty kind rather than NULL, so exists() still reports it as a
    // lock, of no known kind.
    c.kind = ticked ? LockKinds::character(e.kind) : QString(QLatin1String(""));
    return c;
}

LockColumns nullLock()
{
    // Typed nulls, one per column; with its kind NULL the lock counts as absent.
    return {QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<double>()),
            QVariant(QMetaType::fromType<QString>())};
}

DoorsTable::Result failed(const QSqlQuery& q)
{
    return {DoorsTable::Outcome::Failed, q.lastError().text()};
}

DoorsTable::Result failed(const QString& why)
{
    return {DoorsTable::Outcome::Failed, why};
}

DoorsTable::Result done()
{
    return {DoorsTable::Outcome::Done, {}};
}

// 1 when the address has a row, 0 when not, -1 on an error.
int rowCount(QSqlQuery& q, int address)
{
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM doors WHERE 地址 = ?"));
    q.addBindValue(address);
    if (!q.exec() || !q.next())
        return -1;
    // COUNT yields a row even for an absent address, so next() fails only on an error; any
    // positive count becomes 1.
    return q.value(0).toInt() > 0 ? 1 : 0;
}

QVariant textOrNull(const QVariant& v)
{
    // NULL stays NULL with the column's type; any other value is bound as its text.
    return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v.toString());
}

QVariant realOrNull(const QVariant& v)
{
    return v.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(v.toDouble());
}

void bindLocks(QSqlQuery& q, const DoorRow& row)
{
    // Six values, name, delay and kind for lock 1 and then lock 2, matching the column order of
    // both the INSERT and the UPDATE.
    for (const LockColumns& l : row.lock) {
        q.addBindValue(textOrNull(l.name));
        q.addBindValue(realOrNull(l.delay));
        q.addBindValue(textOrNull(l.kind));
    }
}

}  // namespace

namespace DoorsTable {

DoorRow rowFromEntries(int address, const LockEntry& lock1, const LockEntry& lock2)
{
    DoorRow row;
    row.address = address;
    row.lock[0] = nullLock();
    row.lock[1] = nullLock();
    // Worked cases: both ticked writes both locks; only lock 2 ticked leaves lock 1 NULL; neither
    // ticked writes lock 1 with the empty kind and leaves lock 2 NULL.
    if (lock2.ticked) {
        row.lock[1] = columnsFor(lock2, true);
        if (lock1.ticked)
            row.lock[0] = columnsFor(lock1, true);
    } else {
        row.lock[0] = columnsFor(lock1, lock1.ticked);
    }
    return row;
}

Fetched<std::optional<DoorRow>> find(QSqlDatabase db, int address)
{
    using Read = Fetched<std::optional<DoorRow>>;
    QSqlQuery q(db);
    if (!BoundQuery::run(q, QStringLiteral("SELECT 地址, namedr1, delay1, dtype1, namedr2, delay2, dtype2, 门号 "
                                           "FROM doors WHERE 地址 = ?"), {address}))
        return Read::refused(q);
    // No row and no error means the address is unknown; found(nullopt) keeps that apart from a
    // failed read.
    if (!q.next())
        return q.lastError().isValid() ? Read::refused(q) : Read::found(std::nullopt);
    DoorRow row;
    row.address = q.value(0).toInt();
    for (int i = 0; i < 2; ++i) {
        // Columns 1 to 3 belong to lock 1 and 4 to 6 to lock 2, kept as read so NULL and the empty
        // kind stay apart.
        row.lock[i].name = q.value(1 + 3 * i);
        row.lock[i].delay = q.value(2 + 3 * i);
        row.lock[i].kind = q.value(3 + 3 * i);
    }
    row.doorName = q.value(7);
    return Read::found(row);
}

Result add(QSqlDatabase db, const DoorRow& row)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    QSqlQuery q(db);
    // Every early return comes before commit, so nothing of a refused or failed add is committed.
    const int found = rowCount(q, row.address);
    if (found < 0)
        return failed(q);
    if (found > 0)
        return {Outcome::Duplicate, {}};
    q.prepare(QStringLiteral("INSERT INTO doors (地址, namedr1, delay1, dtype1, namedr2, delay2, dtype2, 门号) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(row.address);
    bindLocks(q, row);
    q.addBindValue(textOrNull(row.doorName));
    if (!q.exec())
        return failed(q);
    if (!t.commit())
        return failed(db.lastError().text());
    return done();
}

Result modify(QSqlDatabase db, const DoorRow& row)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    QSqlQuery q(db);
    const int found = rowCount(q, row.address);
    if (found < 0)
        return failed(q);
    if (found == 0)
        return {Outcome::NotFound, {}};
    // The row the old program left by deleting and inserting again, except
    // that the door name survives.
    q.prepare(QStringLiteral("UPDATE doors SET namedr1 = ?, delay1 = ?, dtype1 = ?, "
                             "namedr2 = ?, delay2 = ?, dtype2 = ? WHERE 地址 = ?"));
    bindLocks(q, row);
    // The address is bound last, after the six lock values, for the WHERE clause.
    q.addBindValue(row.address);
    if (!q.exec())
        return failed(q);
    if (!t.commit())
        return failed(db.lastError().text());
    return done();
}

Result remove(QSqlDatabase db, int address)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    QSqlQuery q(db);
    // Both deletes share the transaction: should the faka delete fail, the commit is never
    // reached.
    for (const QString& sql : {QStringLiteral("DELETE FROM doors WHERE 地址 = ?"),
                               QStringLiteral("DELETE FROM faka WHERE 地址 = ?")}) {
        q.prepare(sql);
        q.addBindValue(address);
        if (!q.exec())
            return failed(q);
    }
    if (!t.commit())
        return failed(db.lastError().text());
    return done();
}

Result setDelay(QSqlDatabase db, int address, int lock, double seconds)
{
    QSqlQuery q(db);
    // Any lock value other than 1 selects delay2, and no transaction or row check surrounds this
    // single statement.
    q.prepare(lock == 1 ? QStringLiteral("UPDATE doors SET delay1 = ? WHERE 地址 = ?")
                        : QStringLiteral("UPDATE doors SET delay2 = ? WHERE 地址 = ?"));
    q.addBindValue(seconds);
    q.addBindValue(address);
    if (!q.exec())
        return failed(q);
    return done();
}

}  // namespace DoorsTable
