/*
 * Reports the progress of long database work as permille values and lets a running SQLite
 * statement be polled or stopped. `part` maps a sub-task's 0–1000 onto a slice of a larger range.
 * `execStoppable` and `ProgressWatch` hook SQLite's progress handler while a statement runs on the
 * calling thread, calling back at most once per `kReportEveryMs`. `runAside` instead runs the work
 * on a worker thread, and the calling thread reports progress from the bytes that worker has read,
 * per `/proc`. `UnmappedReads` sets `mmap_size` to zero for its lifetime, so page reads go through
 * read calls, which the `rchar` count covers.
 */
#include "db/DatabaseInternal.h"

#include <QFile>
#include <QSqlDriver>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The kernel's id for the calling thread on Linux; elsewhere 0, which `bytesReadBy` treats as
// unknown and answers with -1.
qint64 currentThread()
{
#ifdef Q_OS_LINUX
    return ::gettid();
#else
    return 0;
#endif
}

// Bytes a thread of this process has read from files so far, or -1 where
// the system does not tell.
qint64 bytesReadBy(qint64 thread)
{
    QFile io(QStringLiteral("/proc/self/task/%1/io").arg(thread));
    if (thread <= 0 || !io.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key("rchar:");
    // A line reads like "rchar: 52428800"; the text after the key is trimmed and parsed, giving
    // 52428800.
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    }
    return -1;
}

}  // namespace

namespace Database {

// Example: whole range 200..600 and permille 500 give 200 + 400 * 500 / 1000 = 400. An empty
// `whole` yields an empty Progress, so callers can still test it before reporting.
Progress part(const Progress& whole, int from, int to)
{
    if (!whole)
        return {};
    return [whole, from, to](int permille) { whole(from + (to - from) * permille / 1000); };
}

bool execStoppable(QSqlQuery& q, const std::function<bool(qint64 lastRowid)>& goOn)
{
    const QVariant v = q.driver() ? q.driver()->handle() : QVariant();
    // The driver's handle holds a `sqlite3*` only under the SQLite driver; the type-name check
    // makes the cast valid, and any other driver runs the query unwatched.
    sqlite3* db = v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(v.constData())
                                                                        : nullptr;
    if (!db || !goOn)
        return q.exec();
    struct Watch {
        sqlite3* db;
        const std::function<bool(qint64)>& goOn;
        QElapsedTimer clock;
        qint64 next = 0;
        // SQLite calls this every thousand virtual-machine steps; `goOn` is asked only once the
        // deadline passes, and the first call always asks. A nonzero return interrupts the
        // statement, so `exec()` returns false.
        static int call(void* self)
        {
            auto* w = static_cast<Watch*>(self);
            const qint64 now = w->clock.elapsed();
            if (now < w->next)
                return 0;
            w->next = now + internal::kReportEveryMs;
            return w->goOn(sqlite3_last_insert_rowid(w->db)) ? 0 : 1;
        }
    } watch{db, goOn, {}, 0};
    watch.clock.start();
    sqlite3_progress_handler(db, 1000, &Watch::call, &watch);
    const bool ok = q.exec();
    // The handler must be removed before `watch`, a stack object it points to, goes out of scope.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return ok;
}

UnmappedReads::UnmappedReads(QSqlDatabase db) : db_(std::move(db))
{
    QSqlQuery q(db_);
    // The size in force before is kept so the destructor can restore it; only a positive one is
    // put back.
    if (q.exec(QStringLiteral("PRAGMA mmap_size")) && q.next())
        mapped_ = q.value(0).toLongLong();
    q.exec(QStringLiteral("PRAGMA mmap_size=0"));
}

UnmappedReads::~UnmappedReads()
{
    if (mapped_ > 0)
        QSqlQuery(db_).exec(QStringLiteral("PRAGMA mmap_size=%1").arg(mapped_));
}

}  // namespace Database

namespace Database::internal {

// Without a report there is nothing to do: `db_` stays null, no handler is installed, and the
// destructor removes none.
ProgressWatch::ProgressWatch(sqlite3* db, const Database::Progress& report, std::function<double()> measure)
    : db_(report ? db : nullptr), report_(report), measure_(std::move(measure))
{
    if (!db_)
        return;
    clock_.start();
    // A call every thousand virtual-machine steps is a few thousand
    // calls a second; each looks at a clock and nothing more.
    sqlite3_progress_handler(db_, 1000, &ProgressWatch::call, this);
}

ProgressWatch::~ProgressWatch()
{
    if (db_)
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

// Always returns 0, so this watch only reports and never interrupts the statement.
int ProgressWatch::call(void* self)
{
    auto* w = static_cast<ProgressWatch*>(self);
    const qint64 now = w->clock_.elapsed();
    if (now >= w->next_) {
        w->next_ = now + kReportEveryMs;
        w->report_(toPermille(w->measure_()));
    }
    return 0;
}

// With no progress callback the work runs on the calling thread, with no worker.
void runAside(const std::function<void()>& work, const std::function<double(qint64 bytesRead)>& measure,
              const Database::Progress& progress, int from)
{
    if (!progress) {
        work();
        return;
    }
    std::mutex m;
    std::condition_variable finished;
    bool done = false;
    std::atomic<qint64> thread{0};
    std::atomic<qint64> readBefore{-1};
    std::thread worker([&] {
        const qint64 self = currentThread();
        // The starting count is taken before `work()` so the difference counts only the work's own
        // reads; `thread` is published after it, so a nonzero `thread` means `readBefore` is
        // already set.
        readBefore = bytesReadBy(self);
        thread = self;
        work();
        std::lock_guard lock(m);
        done = true;
        finished.notify_one();
    });
    int last = from;
    std::unique_lock lock(m);
    // `wait_for` returns false on each timeout while `done` is unset, giving one report per
    // `kReportEveryMs`; the lock is released while measuring and reporting.
    while (!finished.wait_for(lock, std::chrono::milliseconds(kReportEveryMs), [&] { return done; })) {
        lock.unlock();
        const qint64 now = thread ? bytesReadBy(thread) : -1;
        const double fraction = measure && now >= 0 && readBefore >= 0 ? measure(now - readBefore) : -1;
        // `last` starts at `from` and never goes down, so an unknown or smaller fraction repeats
        // the last value rather than moving back.
        if (fraction >= 0)
            last = std::max(last, toPermille(fraction));
        progress(last);
        lock.lock();
    }
    lock.unlock();
    // Joined only after `done`, so `work` has returned.
    worker.join();
}

}  // namespace Database::internal
