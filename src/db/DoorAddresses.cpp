/*
 * Reads the distinct controller addresses from `doors` in ascending order, failing with the
 * database's text when the statement is refused or the read stops with an error. `texts` turns the
 * same list into decimal strings and passes any failure through.
 */
#include "db/DoorAddresses.h"

#include <QSqlQuery>
#include <QVariant>

namespace DoorAddresses {

Fetched<QList<int>> list(QSqlDatabase db)
{
    QList<int> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DISTINCT 地址 FROM doors ORDER BY 地址")))
        return Fetched<QList<int>>::refused(q);
    while (q.next())
        out << q.value(0).toInt();
    // An error while stepping would otherwise hand back a short list as if it were complete.
    if (q.lastError().isValid())
        return Fetched<QList<int>>::refused(q);
    return Fetched<QList<int>>::found(out);
}

Fetched<QStringList> texts(QSqlDatabase db)
{
    const Fetched<QList<int>> addresses = list(db);
    if (!addresses.ok())
        return Fetched<QStringList>::refused(addresses.failure);
    QStringList out;
    for (int address : addresses.value)
        out << QString::number(address);
    return Fetched<QStringList>::found(out);
}

}  // namespace DoorAddresses
