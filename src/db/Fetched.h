#pragma once
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <utility>

// What a read of the database found, or the database's reason when the
// read failed: a window tells the failure instead of taking it for an
// empty table.
template <class T>
struct Fetched {
    T value{};
    bool failed = false;
    QString failure;  // the database's reason

    static Fetched found(T v) { return {std::move(v), false, QString()}; }
    static Fetched refused(const QString& why) { return {T{}, true, why}; }
    static Fetched refused(const QSqlQuery& q) { return refused(q.lastError().text()); }
    bool ok() const { return !failed; }
};
