/*
 * Runs statements with positional bind values. run does the shared work of preparing, binding each
 * value in order and executing; scrollable and distinctColumn are built on it, while firstColumn
 * executes plain text. scrollable returns the query even when it failed, so the caller reads its
 * error. The list readers step forward once and treat an error at the end of the loop as a
 * refusal.
 */
#include "db/BoundQuery.h"

#include <QSet>
#include <QSqlError>
#include <QVariant>

namespace BoundQuery {

bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

QSqlQuery scrollable(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // The query is not forward-only, so a grid can step back to rows it has already read.
    q.setForwardOnly(false);
    run(q, sql, values);
    return q;
}

Fetched<QStringList> firstColumn(QSqlDatabase db, const QString& sql)
{
    QStringList out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return Fetched<QStringList>::refused(q);
    while (q.next())
        out << q.value(0).toString();
    // next() returns false both at the end and on a failure; lastError tells the two apart.
    return q.lastError().isValid() ? Fetched<QStringList>::refused(q) : Fetched<QStringList>::found(out);
}

Fetched<QStringList> distinctColumn(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    QStringList out;
    QSet<QString> seen;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, sql, values))
        return Fetched<QStringList>::refused(q);
    while (q.next()) {
        const QString s = q.value(0).toString().trimmed();
        // Values are trimmed before the repeat test, so " A" and "A" count once.
        if (!s.isEmpty() && !seen.contains(s)) {
            seen.insert(s);
            out.append(s);
        }
    }
    return q.lastError().isValid() ? Fetched<QStringList>::refused(q) : Fetched<QStringList>::found(out);
}

QSqlQuery distinctAlongIndex(QSqlDatabase db, const QString& table, const QString& column)
{
    // Each step seeks the smallest value above the last one and stops when that seek gives Null;
    // for example, stored values 1, 1, 3 give 1, 3, then Null, which ends the list.
    return scrollable(db, QStringLiteral("WITH RECURSIVE c(k) AS ("
                                          " SELECT MIN(%2) FROM %1"
                                          " UNION ALL"
                                          " SELECT (SELECT MIN(%2) FROM %1 WHERE %2 > c.k) FROM c WHERE c.k IS NOT NULL)"
                                          " SELECT k FROM c WHERE k IS NOT NULL")
                              .arg(table, column),
                      {});
}

}  // namespace BoundQuery
