/*
 * Reads and changes the operator rows of the user table, matching sysname while ignoring case and
 * after trimming the given name. The four changes, add, modify, remove and saveRights, all run
 * through change, which wraps a lookup, a refusal check and one write in a single transaction.
 * modify, remove and saveRights also pass through refuseLastManager, which counts the other
 * managers inside that transaction. authenticate checks a password against the stored digests, and
 * maySpecialOperate builds on it.
 */
#include "admin/Operators.h"

#include "db/BoundQuery.h"
#include "db/DateText.h"
#include "db/Password.h"
#include "db/Schema.h"
#include "db/StoredText.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

namespace {

// Builds an Operator from the query's current row, turning both flags and r0 to r24 into bools
// with DateText::toBool.
Operators::Operator fromRecord(const QSqlQuery& q)
{
    Operators::Operator op;
    op.name = q.value(QStringLiteral("sysname")).toString();
    op.usersetting = DateText::toBool(q.value(QStringLiteral("usersetting")));
    op.usermanage = DateText::toBool(q.value(QStringLiteral("usermanage")));
    // The rights are read by field name.
    for (int n = 0; n < 25; ++n)
        op.rights[n] = DateText::toBool(q.value(QStringLiteral("r%1").arg(n)));
    return op;
}

// The field that holds right rN: the rights sit at fixed positions.
QString rightField(int n)
{
    // Maps right n to a column name through the position Schema gives for it in the user fields.
    return Schema::userFields().at(Schema::rightPosition(n));
}

Operators::Result failed(const QSqlQuery& q)
{
    return {Operators::Outcome::Failed, q.lastError().text()};
}

Operators::Result failed(const QString& why)
{
    return {Operators::Outcome::Failed, why};
}

// The number of managers other than `name`. Read inside the transaction of
// the change that asks, so that the answer still holds when it commits.
std::optional<int> otherManagers(QSqlDatabase db, const QString& name)
{
    // A row counts as a manager only when r0, usersetting and usermanage are all nonzero, and the
    // account itself is excluded by name, ignoring case. With managers A and B, asking about A
    // gives 1. A failed query gives nothing, and the caller reports the database error.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM user WHERE r0 <> 0 AND usersetting <> 0 AND usermanage <> 0 "
                             "AND sysname <> ? COLLATE NOCASE"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

}  // namespace

namespace Operators {

namespace {

// A change that would leave the site without an account holding r0,
// usersetting and usermanage together is refused. Nothing when the change
// may go on.
std::optional<Result> refuseLastManager(QSqlDatabase db, const Operator& current, bool staysManager)
{
    // Only a change that takes a current manager out of that state is checked. With managers A and
    // B, modifying A without usermanage finds 1 other and proceeds; doing the same to B then finds
    // 0 and gets LastManager.
    if (!isManager(current) || staysManager)
        return std::nullopt;
    const std::optional<int> others = otherManagers(db, current.name);
    if (!others)
        return failed(db.lastError().text());
    if (*others == 0)
        return Result{Outcome::LastManager, {}};
    return std::nullopt;
}

// Every change of the table runs the same way: in one transaction, look the
// account up, let `refuse` turn the change down, write it and commit, so
// that what was checked still holds when the change lands. A refusal or a
// failure leaves the table as it was.
Result change(QSqlDatabase db, const QString& name,
              const std::function<std::optional<Result>(const std::optional<Operator>&)>& refuse,
              const std::function<void(QSqlQuery&)>& prepare)
{
    Transaction t(db);
    if (!t.begun())
        return failed(db.lastError().text());
    // find runs on the same connection after the transaction has begun.
    const Fetched<std::optional<Operator>> account = find(db, name);
    if (!account.ok())
        return failed(account.failure);
    if (const std::optional<Result> refused = refuse(account.value))
        return *refused;
    QSqlQuery q(db);
    // prepare both prepares and binds the statement, and it runs only after refuse has let the
    // change go on.
    prepare(q);
    if (!q.exec())
        return failed(q);
    if (!t.commit())
        return failed(db.lastError().text());
    return {Outcome::Done, {}};
}

}  // namespace

Fetched<std::optional<Operator>> find(QSqlDatabase db, const QString& name)
{
    using Read = Fetched<std::optional<Operator>>;
    QSqlQuery q(db);
    // The name is trimmed, and LIMIT 1 takes a single row even when several names differ only in
    // case.
    if (!BoundQuery::run(q, QStringLiteral("SELECT * FROM user WHERE sysname = ? COLLATE NOCASE LIMIT 1"),
                         {name.trimmed()}))
        return Read::refused(q);
    // No row means either the end of the results or an error, and the query's last error tells the
    // two apart.
    if (!q.next())
        return q.lastError().isValid() ? Read::refused(q) : Read::found(std::nullopt);
    return Read::found(fromRecord(q));
}

Fetched<std::optional<Operator>> authenticate(QSqlDatabase db, const QString& name, const QString& password)
{
    using Read = Fetched<std::optional<Operator>>;
    struct Row {
        qint64 rowid = 0;
        QString stored;
        Operator op;
    };
    // Every matching row is collected, since names that differ only in case can match more than
    // one row.
    QList<Row> rows;
    {
        // The braces end the reading query before any password is checked or upgradeStored is
        // called.
        QSqlQuery q(db);
        if (!BoundQuery::run(q, QStringLiteral("SELECT rowid AS row_id, * FROM user WHERE sysname = ? COLLATE NOCASE"),
                             {name.trimmed()}))
            return Read::refused(q);
        while (q.next())
            rows.append({q.value(QStringLiteral("row_id")).toLongLong(), q.value(QStringLiteral("syspword")).toString(),
                         fromRecord(q)});
        if (q.lastError().isValid())
            return Read::refused(q);
    }
    // An unknown name costs the time of a check too, so that the wait does
    // not tell which names exist.
    if (rows.isEmpty())
        Password::spendCheckTime(password);
    for (const Row& row : rows) {
        // The first row whose stored value matches wins. Its rowid, stored value and the plain
        // password go to upgradeStored before the operator is returned.
        if (Password::matches(password, row.stored)) {
            Password::upgradeStored(db, QStringLiteral("user"), QStringLiteral("syspword"), row.rowid, row.stored,
                                    password);
            return Read::found(row.op);
        }
    }
    // A wrong password and an unknown name give the same empty result.
    return Read::found(std::nullopt);
}

Fetched<QStringList> names(QSqlDatabase db)
{
    // The names come sorted, ignoring case.
    return BoundQuery::firstColumn(db, QStringLiteral("SELECT sysname FROM user ORDER BY sysname COLLATE NOCASE"));
}

Fetched<bool> maySpecialOperate(QSqlDatabase db, const QString& name, const QString& password)
{
    const Fetched<std::optional<Operator>> op = authenticate(db, name, password);
    // A database failure is passed on as refused; otherwise the answer is true only when a match
    // exists and it holds r24.
    return op.ok() ? Fetched<bool>::found(op.value && op.value->rights[24]) : Fetched<bool>::refused(op.failure);
}

bool isManager(const Operator& op)
{
    return op.rights[0] && op.usersetting && op.usermanage;
}

Result add(QSqlDatabase db, const AccountInput& in)
{
    const QString name = in.name.trimmed();
    // A name that StoredText::showsNothing rejects stops here, before any transaction begins.
    if (StoredText::showsNothing(name))
        return {Outcome::EmptyName, {}};
    return change(
        db, name,
        [](const std::optional<Operator>& current) -> std::optional<Result> {
            // A row with the same name in any case gives Exists.
            if (current)
                return Result{Outcome::Exists, {}};
            return std::nullopt;
        },
        [&](QSqlQuery& q) {
            // Only the name, the password digest and the two flags are written, and an empty
            // password is digested like any other.
            q.prepare(QStringLiteral(
                "INSERT INTO user (sysname, syspword, usersetting, usermanage) VALUES (?, ?, ?, ?)"));
            q.addBindValue(name);
            q.addBindValue(Password::digest(in.password));
            q.addBindValue(DateText::fromBool(in.usersetting));
            q.addBindValue(DateText::fromBool(in.usermanage));
        });
}

Result modify(QSqlDatabase db, const AccountInput& in)
{
    const QString name = in.name.trimmed();
    if (StoredText::showsNothing(name))
        return {Outcome::EmptyName, {}};
    return change(
        db, name,
        [&](const std::optional<Operator>& current) -> std::optional<Result> {
            if (!current)
                return Result{Outcome::NotFound, {}};
            // modify never touches r0, so the account stays a manager only if both new flags are
            // set.
            return refuseLastManager(db, *current, in.usersetting && in.usermanage);
        },
        [&](QSqlQuery& q) {
            // The stored name keeps its spelling: the name is the key, not a
            // field this window changes.
            const QString password = in.password.trimmed();
            // Values are bound in placeholder order: with a new password the digest, usersetting,
            // usermanage and name; without one, the last three.
            if (password.isEmpty()) {
                q.prepare(QStringLiteral(
                    "UPDATE user SET usersetting = ?, usermanage = ? WHERE sysname = ? COLLATE NOCASE"));
            } else {
                q.prepare(QStringLiteral(
                    "UPDATE user SET syspword = ?, usersetting = ?, usermanage = ? WHERE sysname = ? COLLATE NOCASE"));
                q.addBindValue(Password::digest(password));
            }
            q.addBindValue(DateText::fromBool(in.usersetting));
            q.addBindValue(DateText::fromBool(in.usermanage));
            q.addBindValue(name);
        });
}

Result remove(QSqlDatabase db, const QString& name, const QString& loggedIn)
{
    const QString key = name.trimmed();
    return change(
        db, key,
        [&](const std::optional<Operator>& current) -> std::optional<Result> {
            if (!current)
                return Result{Outcome::NotFound, {}};
            // The logged-in check comes before the last-manager check, so deleting oneself gives
            // LoggedIn even for the last manager.
            if (current->name.compare(loggedIn.trimmed(), Qt::CaseInsensitive) == 0)
                return Result{Outcome::LoggedIn, {}};
            return refuseLastManager(db, *current, false);
        },
        [&](QSqlQuery& q) {
            q.prepare(QStringLiteral("DELETE FROM user WHERE sysname = ? COLLATE NOCASE"));
            q.addBindValue(key);
        });
}

Result saveRights(QSqlDatabase db, const QString& name, const Rights& rights)
{
    const QString key = name.trimmed();
    return change(
        db, key,
        [&](const std::optional<Operator>& current) -> std::optional<Result> {
            if (!current)
                return Result{Outcome::NotFound, {}};
            // Only r0 is in play here, because saveRights leaves the two flags alone.
            return refuseLastManager(db, *current, rights[0]);
        },
        [&](QSqlQuery& q) {
            QStringList sets;
            for (int i = 0; i < kRightCount; ++i)
                sets << rightField(i) + QStringLiteral(" = ?");
            // The statement has 25 assignments followed by the key, and the 26 values are bound in
            // that same order.
            q.prepare(QStringLiteral("UPDATE user SET %1 WHERE sysname = ? COLLATE NOCASE")
                          .arg(sets.join(QStringLiteral(", "))));
            for (int i = 0; i < kRightCount; ++i)
                q.addBindValue(DateText::fromBool(rights[i]));
            q.addBindValue(key);
        });
}

}  // namespace Operators
