/*
 * Reads and writes the timed-collection setting, which is kept in the first row of `cjtype` by
 * rowid. `load` reports a failed query as refused and an empty table as nothing found. `timed` and
 * `manual` build the two shapes a schedule takes. `save` writes that first row, or inserts one
 * when the table is empty, inside a transaction. Only after the commit does it copy the values
 * into Session and emit scheduleChanged. `timerOn` and `isDue` are the checks a timer tick makes
 * against those values.
 */
#include "admin/CollectSchedule.h"

#include "session/Session.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace CollectSchedule {

Fetched<std::optional<Schedule>> load(QSqlDatabase db)
{
    using Read = Fetched<std::optional<Schedule>>;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 采集类型, 采集时间 FROM cjtype ORDER BY rowid LIMIT 1")))
        return Read::refused(q);
    // A failed step is reported as refused; only a clean end of rows means the table is empty.
    if (!q.next())
        return q.lastError().isValid() ? Read::refused(q) : Read::found(std::nullopt);
    Schedule s;
    s.type = static_cast<qint16>(q.value(0).toInt());
    s.time = q.value(1).toString();
    return Read::found(s);
}

Schedule timed(const QTime& at)
{
    // Seconds are dropped: 08:05:59 gives "08:05", so `isDue` matches on every tick within that
    // minute.
    return {1, at.toString(QStringLiteral("HH:mm"))};
}

Schedule manual()
{
    return {0, QStringLiteral("0")};
}

SettingsWrite save(QSqlDatabase db, const Schedule& s)
{
    SettingsWrite w;
    Transaction t(db);
    if (!t.begun()) {
        w.error = db.lastError().text();
        return w;
    }
    QSqlQuery find(db);
    if (!find.exec(QStringLiteral("SELECT rowid FROM cjtype ORDER BY rowid LIMIT 1"))) {
        w.error = find.lastError().text();
        return w;
    }
    QSqlQuery write(db);
    // Only the first row by rowid is updated, and any later rows are left as they are. A row is
    // inserted only when there is none.
    if (find.next()) {
        write.prepare(QStringLiteral("UPDATE cjtype SET 采集类型 = ?, 采集时间 = ? WHERE rowid = ?"));
        write.addBindValue(s.type);
        write.addBindValue(s.time);
        write.addBindValue(find.value(0));
    } else {
        write.prepare(QStringLiteral("INSERT INTO cjtype (采集类型, 采集时间) VALUES (?, ?)"));
        write.addBindValue(s.type);
        write.addBindValue(s.time);
    }
    if (!write.exec()) {
        w.error = write.lastError().text();
        return w;
    }
    if (!t.commit()) {
        w.error = db.lastError().text();
        return w;
    }
    // Session changes only after a successful commit, so any failure leaves the session values
    // unchanged and sends no signal.
    Session::CollectType = s.type;
    Session::CollectTime = s.time;
    emit Session::events().scheduleChanged();
    w.ok = true;
    return w;
}

bool timerOn(qint16 collectType)
{
    return collectType == 1;
}

bool isDue(const QTime& now, const QString& collectTime)
{
    // An invalid time is never due.
    return now.isValid() && now.toString(QStringLiteral("HH:mm")) == collectTime;
}

}  // namespace CollectSchedule
