#include "session/Session.h"

#include "db/BoundQuery.h"
#include "db/Database.h"
#include "db/ProgramFolder.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

struct SystemRow {
    bool found = false;
    QVariant zhi;
    QVariant detail;
};

Fetched<SystemRow> readRow(QSqlDatabase db, const char* name)
{
    QSqlQuery q(db);
    if (!BoundQuery::run(q, QStringLiteral("SELECT zhi, detail FROM system WHERE name = ? LIMIT 1"),
                         {QString::fromUtf8(name)}))
        return Fetched<SystemRow>::refused(q);
    SystemRow r;
    if (q.next()) {
        r.found = true;
        r.zhi = q.value(0);
        r.detail = q.value(1);
    } else if (q.lastError().isValid()) {
        return Fetched<SystemRow>::refused(q);
    }
    return Fetched<SystemRow>::found(r);
}

// A whole number that fits the 16-bit variables, or the default.
qint16 wholeNumber(const QVariant& v, qint16 fallback)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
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

QString loadSystemSettings(QSqlDatabase db)
{
    QList<SystemRow> rows;
    for (const char* name : {"串口号", "通讯设置", "输入缓冲区", "输出缓冲区", "发卡机"}) {
        const Fetched<SystemRow> row = readRow(db, name);
        if (!row.ok())
            return row.failure;
        rows << row.value;
    }
    PortNo = wholeNumber(rows[0].zhi, 1);
    TitlePrefix = rows[0].detail.isNull() ? QString() : rows[0].detail.toString();

    const QString text = rows[1].detail.toString().trimmed();
    CommSettings = text.isEmpty() ? QStringLiteral("9600,n,8,1") : text;

    InBufSize = wholeNumber(rows[2].zhi, 2048);
    OutBufSize = wholeNumber(rows[3].zhi, 512);
    ReaderAddress = wholeNumber(rows[4].zhi, 1);
    return QString();
}

Fetched<bool> loadSchedule(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 采集类型, 采集时间 FROM cjtype LIMIT 1")))
        return Fetched<bool>::refused(q);
    if (!q.next())
        return q.lastError().isValid() ? Fetched<bool>::refused(q) : Fetched<bool>::found(false);
    CollectType = wholeNumber(q.value(0), 0);
    CollectTime = q.value(1).toString();
    return Fetched<bool>::found(true);
}

SessionEvents& events()
{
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
