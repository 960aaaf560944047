#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class QSqlDriver;

// A grid over one executed statement, of any size. The first page comes
// from the statement itself, so it shows at once; meanwhile a connection
// of the grid's own counts the rows off the interface thread and reads the
// last page, and from then on the grid holds every row: the end is one
// key away, and the scroll bar spans the whole query. Rows are read a page
// at a time around those asked for, and only a few pages are kept.
//
// The statement stays open while it has rows unread, so that the pages
// read later on its connection see the database as it was when it ran.
// The captions are the grid's own: a statement the database refused
// leaves an empty grid that still shows its headings.
class QueryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryGridModel(QStringList captions, QObject* parent = nullptr);
    ~QueryGridModel() override;

    // Shows the rows of `query`, which has been executed. When it did not
    // run, the grid becomes empty and `error` gets the database's message.
    bool show(QSqlQuery&& query, QString* error = nullptr);
    // No rows, no statement.
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    const QStringList& captions() const { return captions_; }
    // Field `field` of row `row` as the statement gives it, the fields
    // after the captions (a row's identity) included.
    QVariant field(int row, int field) const;

    // How many rows the query holds, once they are counted.
    std::optional<int> total() const { return total_; }

    // Reads every row still unread; for callers that must see all of them.
    void fetchAll();

signals:
    // The rows of the query are counted: `rows` of them.
    void counted(int rows);
    // They could not be counted (the grid still reads on as it scrolls).
    void notCounted(const QString& why);

private:
    class Counter;
    using Page = QList<QVariantList>;

    Page page(int number) const;
    void setTotal(int rows);
    void keepPage(int number, Page rows) const;

    QStringList captions_;
    int fields_ = 0;
    mutable QSqlQuery statement_;
    const QSqlDriver* driver_ = nullptr;
    QString sql_;
    QVariantList values_;
    int loaded_ = 0;              // rows known to be there before the count
    std::optional<int> total_;
    quint64 shown_ = 0;           // which show() the counter's answers belong to
    std::unique_ptr<Counter> counter_;
    mutable QHash<int, Page> pages_;
    mutable QList<int> recent_;   // page numbers, most recently used last
    mutable QSqlQuery along_;     // reads on from `alongAt_`
    mutable int alongAt_ = -1;
};
