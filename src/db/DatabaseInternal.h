#pragma once
#include "db/Database.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>

// What the parts of the database code (opening, copying, file handling,
// progress) share among themselves; not for the rest of the program.
namespace Database::internal {

// What every connection of the program runs with, whatever opened it.
int settle(sqlite3* handle);

// The C handle behind a Qt connection, for what the driver does not offer
// (progress, cache statistics).
sqlite3* handleOf(QSqlDatabase db);

// Flushes a file (and on POSIX its folder entry) to the disk.
void syncToDisk(const QString& file);

// Why the existing file `file` cannot be read, or an empty text.
QString whyNotReadable(const QString& file);

// Why `file` (when it exists) or its folder cannot be written, or an empty
// text.
QString whyNotWritable(const QString& file);

// True when the disk of `file` has no room left for the program to work.
bool diskFull(const QString& file);

// Claims `file` for this program before it is opened: refused when
// another program holds it, or when the file has more than one name. A
// file already claimed, or one that cannot be looked at, passes (the
// opening tells what is wrong with it).
Database::OpenResult claim(const QString& file);

// Keeps every other process from beginning to use `target` while it is
// replaced, after checking that none uses it now: no log beside it, no
// lock on it, no second name, and (when given) no change since
// `unchangedSince`. Should this program hold the claim on `target`, the
// claim moves to `replacement`.
class ReplaceHold {
public:
    ReplaceHold() = default;
    ~ReplaceHold();
    ReplaceHold(const ReplaceHold&) = delete;
    ReplaceHold& operator=(const ReplaceHold&) = delete;

    bool take(const QString& target, const QString& replacement,
              const std::optional<Database::FileStamp>& unchangedSince, QString* why);
    // `replacement` has taken the target's name.
    void replaced();

private:
    int fd_ = -1;
    int next_ = -1;
};

// Progress is reported this often at most: enough for the bar to move
// smoothly, rare enough to cost nothing.
constexpr qint64 kReportEveryMs = 50;

inline int toPermille(double fraction)
{
    // 1000 means done, which only the caller knows.
    return std::clamp(static_cast<int>(fraction * 1000.0), 0, 999);
}

// Feeds a Progress from SQLite's progress handler while one statement runs
// on `db`. `measure` tells how far the statement has come (0..1).
class ProgressWatch {
public:
    ProgressWatch(sqlite3* db, const Database::Progress& report, std::function<double()> measure);
    ~ProgressWatch();
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

private:
    static int call(void* self);

    sqlite3* db_;
    Database::Progress report_;
    std::function<double()> measure_;
    QElapsedTimer clock_;
    qint64 next_ = 0;
};

// Runs `work` on a thread of its own while the calling thread reports
// `progress`, from `from` on, as `measure` tells it from the bytes that
// `work` has read from files so far (a fraction 0..1, or below 0 while
// unknown, which repeats the last report so that a window keeps painting).
// For steps that SQLite or the system carry out in one piece without
// calling back: the b-tree walk of a check, a sync to disk.
void runAside(const std::function<void()>& work, const std::function<double(qint64 bytesRead)>& measure,
              const Database::Progress& progress, int from = 0);

}  // namespace Database::internal
