#pragma once
#include "db/Fetched.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

// The controllers' addresses as `doors` holds them, lowest first: what
// every window that lists, polls or sends to the controllers goes by. A
// table that cannot be read is a failure, not a site without controllers.
namespace DoorAddresses {

Fetched<QList<int>> list(QSqlDatabase db);
// The same as text, for an address pick list.
Fetched<QStringList> texts(QSqlDatabase db);

}  // namespace DoorAddresses
