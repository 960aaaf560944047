/*
 * Loads the shared settings from the `system` and `cjtype` tables into the Session variables, and
 * gives windows the port parameters and the one event object. readRow fetches one `system` row by
 * name, and wholeNumber turns its stored value into a 16-bit number or a default, so
 * loadSystemSettings fills every variable even when rows are missing. loadSchedule tells a table
 * it cannot read apart from an empty one. reset sets every variable back to zero or empty.
 */
#include "session/Session.h"

#include "db/Database.h"
#include "db/ProgramFolder.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// found stays false when the query fails or finds no row; zhi and detail then stay null, which
// wholeNumber turns into its fallback.
struct SystemRow {
    bool found = false;
    QVariant zhi;
    QVariant detail;
};

SystemRow readRow(QSqlDatabase db, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT zhi, detail FROM system WHERE name = ? LIMIT 1"));
    q.addBindValue(name);
    SystemRow r;
    // A failed exec and a missing row look the same here; the query error is not passed on.
    if (q.exec() && q.next()) {
        r.found = true;
        r.zhi = q.value(0);
        r.detail = q.value(1);
    }
    return r;
}

// A whole number that fits the 16-bit variables, or the default.
qint16 wholeNumber(const QVariant& v, qint16 fallback)
{
    // Null and blank text take the fallback before any conversion.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The range is checked before rounding: "12.6" becomes 13, "40000" or "abc" give the fallback.
    if (!ok || !std::isfinite(d) || d < std::numeric_limits<qint16>::min() || d > std::numeric_limits<qint16>::max())
        return fallback;
    return static_cast<qint16>(std::lround(d));
}

}  // namespace

namespace Session {

QSqlDatabase db()
{
    return Database::shared();
}

LineParams lineParams()
{
    LineParams p;
    p.portNo = PortNo;
    p.settings = CommSettings;
    p.inBufSize = InBufSize;
    p.outBufSize = OutBufSize;
    p.programFolder = ProgramFolder::path();
    return p;
}

void loadSystemSettings(QSqlDatabase db)
{
    const SystemRow port = readRow(db, QStringLiteral("串口号"));
    PortNo = wholeNumber(port.zhi, 1);
    // The title prefix comes from the detail column of the port row, not a row of its own.
    TitlePrefix = port.detail.isNull() ? QString() : port.detail.toString();

    const SystemRow settings = readRow(db, QStringLiteral("通讯设置"));
    const QString text = settings.detail.toString().trimmed();
    CommSettings = text.isEmpty() ? QStringLiteral("9600,n,8,1") : text;

    InBufSize = wholeNumber(readRow(db, QStringLiteral("输入缓冲区")).zhi, 2048);
    OutBufSize = wholeNumber(readRow(db, QStringLiteral("输出缓冲区")).zhi, 512);
    ReaderAddress = wholeNumber(readRow(db, QStringLiteral("发卡机")).zhi, 1);
}

Fetched<bool> loadSchedule(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 采集类型, 采集时间 FROM cjtype LIMIT 1")))
        return Fetched<bool>::refused(q);
    // next() is false both at the end of the rows and on an error; lastError tells the two apart.
    if (!q.next())
        return q.lastError().isValid() ? Fetched<bool>::refused(q) : Fetched<bool>::found(false);
    // Only a row actually read changes the two variables.
    CollectType = wholeNumber(q.value(0), 0);
    CollectTime = q.value(1).toString();
    return Fetched<bool>::found(true);
}

SessionEvents& events()
{
    // Made on the first call and shared by every caller after it.
    static SessionEvents e;
    return e;
}

void reset()
{
    ConnectStr.clear();
    CurrentUser.clear();
    UserLevel = 0;
    PortNo = 0;
    CommSettings.clear();
    InBufSize = 0;
    OutBufSize = 0;
    ReaderAddress = 0;
    TitlePrefix.clear();
    CollectType = 0;
    CollectTime.clear();
    MonitorFlag = 0;
}

}  // namespace Session
