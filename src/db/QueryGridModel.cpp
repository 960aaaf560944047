#include "db/QueryGridModel.h"

#include "db/BoundQuery.h"
#include "db/DatabaseInternal.h"
#include "db/LockWait.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kPage = 256;
// The statement's own result keeps every row it has given; past this many
// the pages are read by statements that keep none.
constexpr int kFromStatement = 16 * kPage;
// What is kept: the pages around the rows on screen and the last pages.
constexpr int kKeptPages = 32;
constexpr int kTailRows = 8 * kPage;

// A count needs no order: without it the rows are not sorted to be counted.
QString unordered(const QString& sql)
{
    const qsizetype order = sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    return order > 0 && !sql.mid(order).contains(QLatin1Char(')')) ? sql.left(order) : sql;
}

QVariantList rowOf(const QSqlQuery& q, int fields)
{
    QVariantList row;
    row.reserve(fields);
    for (int f = 0; f < fields; ++f)
        row << q.value(f);
    return row;
}

}  // namespace

// Counts the rows of a statement and reads its last page on a connection
// of its own, on a thread of its own; gone with this object, which stops
// the statement it runs. It reads the database as the grid's statement
// does: made before the interface thread can write again, it holds the
// database as it is from its start (the grid's statement, run just
// before, sees nothing newer while it stays open).
class QueryGridModel::Counter {
public:
    // The rows, or below 0 with the database's message.
    using Counted = std::function<void(int rows, const QString& why)>;
    using Tail = std::function<void(int first, QList<QVariantList> rows)>;

    Counter(const QString& file, const QString& sql, const QVariantList& values, int fields, Counted counted, Tail tail)
        : thread_([=, this] { run(file, sql, values, fields, counted, tail); })
    {
        std::unique_lock lock(m_);
        held_.wait(lock, [this] { return holding_; });
    }
    ~Counter()
    {
        stopped_ = true;
        finish();
    }

    // Waits until the count and the last page are read.
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run(const QString& file, const QString& sql, const QVariantList& values, int fields, const Counted& counted,
             const Tail& tail)
    {
        const QString name = QStringLiteral("grid count %1").arg(quintptr(this), 0, 16);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            db.setConnectOptions(LockWait::connectOptions());
            const bool open = db.open() && Database::applySettings(db) && watch(Database::internal::handleOf(db)) &&
                              db.transaction();
            QSqlQuery q(db);
            const bool read = open && q.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
            {
                std::lock_guard lock(m_);
                holding_ = true;
            }
            held_.notify_one();
            if (read) {
                q.finish();
                q.setForwardOnly(true);
                if (BoundQuery::run(q, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(unordered(sql)), values) &&
                    q.next()) {
                    const int rows = q.value(0).toInt();
                    q.finish();
                    counted(rows, QString());
                    const int first = std::max(0, rows - kTailRows) / kPage * kPage;
                    QList<QVariantList> last;
                    if (BoundQuery::run(q, sql + QStringLiteral(" LIMIT -1 OFFSET ?"), QVariantList(values) << first)) {
                        while (q.next())
                            last << rowOf(q, fields);
                        if (!q.lastError().isValid())
                            tail(first, last);
                    }
                } else if (!stopped()) {
                    counted(-1, q.lastError().text());
                }
                q.finish();
                db.rollback();
            } else if (!stopped()) {
                counted(-1, q.lastError().isValid() ? q.lastError().text() : db.lastError().text());
            }
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    bool stopped() const { return stopped_; }

    // Whatever statement runs when this object goes stops within a
    // thousand steps of SQLite's machine (an interrupt between two
    // statements would be lost).
    bool watch(sqlite3* handle)
    {
        if (handle)
            sqlite3_progress_handler(handle, 1000, [](void* self) { return static_cast<Counter*>(self)->stopped() ? 1 : 0; },
                                     this);
        return !stopped_;
    }

    std::mutex m_;
    std::condition_variable held_;
    bool holding_ = false;   // its view of the database is fixed
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

QueryGridModel::QueryGridModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), captions_(std::move(captions))
{
}

QueryGridModel::~QueryGridModel()
{
    counter_.reset();
}

void QueryGridModel::clear()
{
    beginResetModel();
    counter_.reset();
    ++shown_;
    along_ = QSqlQuery();
    statement_ = QSqlQuery();
    driver_ = nullptr;
    sql_.clear();
    values_.clear();
    fields_ = 0;
    loaded_ = 0;
    total_.reset();
    pages_.clear();
    recent_.clear();
    alongAt_ = -1;
    endResetModel();
}

bool QueryGridModel::show(QSqlQuery&& query, QString* error)
{
    clear();
    if (!query.isActive()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    beginResetModel();
    statement_ = std::move(query);
    driver_ = statement_.driver();
    sql_ = statement_.lastQuery();
    values_ = statement_.boundValues();
    fields_ = statement_.record().count();
    alongAt_ = 0;
    loaded_ = int(page(0).size());
    if (loaded_ < kPage)
        total_ = loaded_;
    endResetModel();
    if (total_) {
        emit counted(*total_);
        return true;
    }
    sqlite3* handle = nullptr;
    if (const QVariant h = driver_->handle(); qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3* const*>(h.constData());
    const char* file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    if (!file || !*file) {
        // A database only this connection sees is counted on it.
        QSqlQuery count(driver_->createResult());
        if (BoundQuery::run(count, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql_), values_) && count.next())
            setTotal(count.value(0).toInt());
        return true;
    }
    const quint64 shown = shown_;
    counter_ = std::make_unique<Counter>(
        QString::fromUtf8(file), sql_, values_, fields_,
        [this, shown](int rows, const QString& why) {
            QMetaObject::invokeMethod(this, [this, shown, rows, why] {
                if (shown != shown_)
                    return;
                if (rows >= 0)
                    setTotal(rows);
                else if (!total_)
                    emit notCounted(why);
            }, Qt::QueuedConnection);
        },
        [this, shown](int first, const QList<QVariantList>& rows) {
            QMetaObject::invokeMethod(this, [this, shown, first, rows] {
                if (shown != shown_)
                    return;
                for (int at = 0; at < rows.size(); at += kPage) {
                    const int number = (first + at) / kPage;
                    if (!pages_.contains(number))
                        keepPage(number, rows.mid(at, kPage));
                }
            }, Qt::QueuedConnection);
        });
    return true;
}

void QueryGridModel::setTotal(int rows)
{
    if (total_)
        return;
    if (rows > loaded_) {
        beginInsertRows(QModelIndex(), loaded_, rows - 1);
        total_ = rows;
        endInsertRows();
    } else if (rows < loaded_) {
        beginRemoveRows(QModelIndex(), rows, loaded_ - 1);
        total_ = rows;
        endRemoveRows();
    } else {
        total_ = rows;
    }
    emit counted(rows);
}

void QueryGridModel::keepPage(int number, Page rows) const
{
    pages_.insert(number, std::move(rows));
    recent_.removeOne(number);
    recent_.append(number);
    while (recent_.size() > kKeptPages)
        pages_.remove(recent_.takeFirst());
}

QueryGridModel::Page QueryGridModel::page(int number) const
{
    if (const auto it = pages_.constFind(number); it != pages_.constEnd()) {
        recent_.removeOne(number);
        recent_.append(number);
        return *it;
    }
    const int first = number * kPage;
    if (counter_ && total_ && first >= std::max(0, *total_ - kTailRows) / kPage * kPage) {
        // The counter is reading the last pages: no second walk to them.
        counter_->finish();
        QCoreApplication::sendPostedEvents(const_cast<QueryGridModel*>(this), QEvent::MetaCall);
        if (const auto it = pages_.constFind(number); it != pages_.constEnd())
            return *it;
    }
    QSqlQuery* from = &along_;
    if (alongAt_ == first && first < kFromStatement && (first == 0 || !along_.isActive())) {
        from = &statement_;
    } else if (alongAt_ != first || !along_.isActive()) {
        // A jump: the statement again, from the first row of the page.
        along_ = QSqlQuery(driver_->createResult());
        along_.setForwardOnly(true);
        if (!BoundQuery::run(along_, sql_ + QStringLiteral(" LIMIT -1 OFFSET ?"), QVariantList(values_) << first)) {
            alongAt_ = -1;
            return {};
        }
    }
    Page rows;
    while (rows.size() < kPage && from->next())
        rows << rowOf(*from, fields_);
    alongAt_ = first + int(rows.size());
    keepPage(number, rows);
    return rows;
}

int QueryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : total_.value_or(loaded_);
}

int QueryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(captions_.size());
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return captions_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant QueryGridModel::field(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fields_)
        return QVariant();
    return page(row / kPage).value(row % kPage).value(field);
}

QVariant QueryGridModel::data(const QModelIndex& item, int role) const
{
    // The statement may hold fewer columns than the captions (an empty grid
    // after a refusal) or more (hidden ones such as the row identity).
    if (!item.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return field(item.row(), item.column());
}

bool QueryGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && fields_ > 0 && !total_;
}

void QueryGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int more = int(page(loaded_ / kPage).size());
    if (more < kPage) {
        setTotal(loaded_ + more);
        counter_.reset();
        return;
    }
    beginInsertRows(QModelIndex(), loaded_, loaded_ + more - 1);
    loaded_ += more;
    endInsertRows();
}

void QueryGridModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}
