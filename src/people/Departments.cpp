/*
 * Keeps the department table and, on removal, moves a department's people and their issued cards
 * into the history tables dfaka and dpeople. Every change trims the name and checks it with
 * exists(), whose match ignores case, before its statements go through run(). rename() and
 * remove() run inside a Transaction, and any failed statement returns before commit() is reached.
 */
#include "people/Departments.h"

#include "db/BoundQuery.h"
#include "db/Clock.h"
#include "db/DateText.h"
#include "db/PersonFields.h"
#include "db/StoredText.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

Departments::Result failure(const QString& error)
{
    return {Departments::Outcome::Failed, error};
}

// Runs one statement with bound values; on failure `error` gets the reason.
bool run(QSqlDatabase db, const QString& sql, const QVariantList& values, QString& error, int* affected = nullptr)
{
    // The error text is set only on failure, and the affected-row count only on success.
    QSqlQuery q(db);
    if (!BoundQuery::run(q, sql, values)) {
        error = q.lastError().text();
        return false;
    }
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

}  // namespace

namespace Departments {

Fetched<QStringList> list(QSqlDatabase db)
{
    return BoundQuery::firstColumn(db, QStringLiteral("SELECT 部门 FROM department ORDER BY 部门"));
}

bool exists(QSqlDatabase db, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM department WHERE 部门 = ? COLLATE NOCASE LIMIT 1"));
    q.addBindValue(name.trimmed());
    // A query that fails to execute reads as absent, so add() then goes on to its INSERT and
    // reports that statement's error.
    return q.exec() && q.next();
}

Result add(QSqlDatabase db, const QString& name)
{
    const QString n = name.trimmed();
    if (StoredText::showsNothing(n))
        return {Outcome::EmptyName, {}};
    // The check ignores case, so adding "ABC" while "abc" exists returns Exists and inserts
    // nothing.
    if (exists(db, n))
        return {Outcome::Exists, {}};
    QString error;
    if (!run(db, QStringLiteral("INSERT INTO department (部门) VALUES (?)"), {n}, error))
        return failure(error);
    return {};
}

Result rename(QSqlDatabase db, const QString& oldName, const QString& newName)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    if (StoredText::showsNothing(to))
        return {Outcome::EmptyName, {}};
    // Because the match ignores case, renaming "abc" to "ABC" returns Exists.
    if (exists(db, to))
        return {Outcome::Exists, {}};
    Transaction tx(db);
    if (!tx.begun())
        return failure(db.lastError().text());
    QString error;
    // The old name is never checked to exist. An unknown old name updates no rows in either table
    // and still returns Done.
    if (!run(db, QStringLiteral("UPDATE department SET 部门 = ? WHERE 部门 = ? COLLATE NOCASE"), {to, from}, error) ||
        !run(db, QStringLiteral("UPDATE people SET 部门 = ? WHERE 部门 = ? COLLATE NOCASE"), {to, from}, error))
        return failure(error);
    if (!tx.commit())
        return failure(db.lastError().text());
    return {};
}

Removal remove(QSqlDatabase db, const QString& name, bool withPeople)
{
    const QString n = name.trimmed();
    Removal r;
    if (!exists(db, n)) {
        r.outcome = Outcome::NotFound;
        return r;
    }
    auto failed = [](const QString& error) {
        Removal f;
        f.outcome = Outcome::Failed;
        f.error = error;
        return f;
    };
    Transaction tx(db);
    if (!tx.begun())
        return failed(db.lastError().text());
    QString error;
    if (withPeople) {
        QSqlQuery held(db);
        // The controllers are gathered before the card rows are copied, so the list names every
        // address that held one of these cards.
        held.prepare(QStringLiteral("SELECT DISTINCT 地址 FROM fakapl WHERE 部门 = ? COLLATE NOCASE ORDER BY 地址"));
        held.addBindValue(n);
        if (!held.exec())
            return failed(held.lastError().text());
        while (held.next())
            r.controllersHoldingCards << held.value(0).toInt();
        // finish() releases the reading query before the writing statements run on the same
        // connection.
        held.finish();

        // A single date is taken, so the card and person history rows of one removal carry the
        // same day.
        const QString today = DateText::fromDate(Clock::today());
        // An empty name or department is left without a value in the history.
        if (!run(db,
                 QStringLiteral("INSERT INTO dfaka (地址,卡号,开始日期,截止日期,开始星期,截止星期,开始时间,截止时间,"
                                "物理卡号,姓名,部门,ctrl_state1,ctrl_state2,日期) "
                                "SELECT 地址,卡号,开始日期,截止日期,开始星期,截止星期,开始时间,截止时间,物理卡号,"
                                "NULLIF(姓名,''),NULLIF(部门,''),ctrl_state1,ctrl_state2,? FROM fakapl WHERE 部门 = ? COLLATE NOCASE "
                                "ORDER BY 地址, 卡号"),
                 {today, n}, error, &r.cardsRemoved) ||
            !run(db,
                 QStringLiteral("INSERT INTO dpeople (%1, 日期) SELECT %1, ? FROM people WHERE 部门 = ? COLLATE NOCASE")
                     .arg(PersonFields::columns(true).join(QLatin1Char(','))),
                 {today, n}, error) ||
            !run(db, QStringLiteral("DELETE FROM faka WHERE 卡号 IN (SELECT 卡号 FROM people WHERE 部门 = ? COLLATE NOCASE)"), {n},
                 error) ||
            !run(db, QStringLiteral("DELETE FROM people WHERE 部门 = ? COLLATE NOCASE"), {n}, error, &r.peopleRemoved))
            return failed(error);
    }
    // Without people, only the department row goes, and its people keep the old department name.
    if (!run(db, QStringLiteral("DELETE FROM department WHERE 部门 = ? COLLATE NOCASE"), {n}, error))
        return failed(error);
    if (!tx.commit())
        return failed(db.lastError().text());
    // r still carries the default Done outcome, now with the removal counts.
    return r;
}

}  // namespace Departments
