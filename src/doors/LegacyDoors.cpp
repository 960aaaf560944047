/*
 * Reads and changes the older doors table, and the faka rows tied to it by door name, with
 * positional bound queries. add, remove and modify run inside a Transaction, so a check and an
 * insert, or changes to two tables, are committed together. Every failure returns Failed with the
 * database's error text, and success returns Done with no text. setDelay runs a single update
 * without a transaction.
 */
#include "doors/LegacyDoors.h"

#include "db/BoundQuery.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

LegacyDoors::Result failed(const QString& why)
{
    return {LegacyDoors::Outcome::Failed, why};
}

LegacyDoors::Result done()
{
    return {LegacyDoors::Outcome::Done, {}};
}

using BoundQuery::run;

}  // namespace

namespace LegacyDoors {

Fetched<QStringList> names(QSqlDatabase db)
{
    return BoundQuery::firstColumn(db, QStringLiteral("SELECT 门号 FROM doors"));
}

Fetched<QStringList> departments(QSqlDatabase db)
{
    return BoundQuery::firstColumn(db, QStringLiteral("SELECT 部门 FROM department"));
}

// When no row matches, a null optional is returned, and a query error is returned as refused.
// Using a QVariant for the delay keeps a NULL column distinct from zero.
Fetched<std::optional<Door>> find(QSqlDatabase db, const QString& name)
{
    using Read = Fetched<std::optional<Door>>;
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT 门号, 地址, 延迟, lockno FROM doors WHERE 门号 = ?"), {name}))
        return Read::refused(q);
    // next() is also false on an error, so lastError tells a missing row from a failed read.
    if (!q.next())
        return q.lastError().isValid() ? Read::refused(q) : Read::found(std::nullopt);
    Door d;
    d.name = q.value(0).toString();
    d.address = q.value(1).toInt();
    d.delay = q.value(2);
    d.lockNo = q.value(3).toInt();
    return Read::found(d);
}

Result add(QSqlDatabase db, const Door& door)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    QSqlQuery q(db);
    // The count runs in the same transaction as the insert. Any count above zero returns Duplicate
    // without inserting.
    if (!run(q, QStringLiteral("SELECT COUNT(*) FROM doors WHERE 门号 = ?"), {door.name}) || !q.next())
        return failed(q.lastError().text());
    if (q.value(0).toInt() > 0)
        return {Outcome::Duplicate, {}};
    if (!run(q, QStringLiteral("INSERT INTO doors (门号, 地址, 延迟, lockno) VALUES (?, ?, ?, ?)"),
             {door.name, door.address, door.delay, door.lockNo}))
        return failed(q.lastError().text());
    if (!t.commit())
        return failed(db.lastError().text());
    return done();
}

Result remove(QSqlDatabase db, const QString& name)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    QSqlQuery q(db);
    // Because || stops early, faka is not touched when the doors delete fails, and the error text
    // comes from that first query.
    if (!run(q, QStringLiteral("DELETE FROM doors WHERE 门号 = ?"), {name}) ||
        !run(q, QStringLiteral("DELETE FROM faka WHERE 门号 = ?"), {name}))
        return failed(q.lastError().text());
    if (!t.commit())
        return failed(db.lastError().text());
    return done();
}

Result modify(QSqlDatabase db, const QString& name, int address, int lockNo)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    QSqlQuery q(db);
    // faka keeps only the address, so lockNo changes in doors alone.
    if (!run(q, QStringLiteral("UPDATE doors SET 地址 = ?, lockno = ? WHERE 门号 = ?"), {address, lockNo, name}) ||
        !run(q, QStringLiteral("UPDATE faka SET 地址 = ? WHERE 门号 = ?"), {address, name}))
        return failed(q.lastError().text());
    if (!t.commit())
        return failed(db.lastError().text());
    return done();
}

Result setDelay(QSqlDatabase db, int address, int lockNo, int seconds)
{
    QSqlQuery q(db);
    // Rows are matched by address and lock, not by name. If no row matches, the update still
    // returns Done.
    if (!run(q, QStringLiteral("UPDATE doors SET 延迟 = ? WHERE 地址 = ? AND lockno = ?"), {seconds, address, lockNo}))
        return failed(q.lastError().text());
    return done();
}

}  // namespace LegacyDoors
