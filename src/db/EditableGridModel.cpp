/*
 * `GridText` gives writers strict date and time parsing and the two ways to answer. The model
 * reads through a cloned connection when the database is a file, and through `db_` itself
 * otherwise or when the clone fails. `run` drops the previous statement and its corrections before
 * showing new rows. `data` lays stored corrections over what the reader returned. `setData` checks
 * the text, hands it to the writer on `db_`, and keeps the writer's values, including other
 * columns it changed, as corrections for that row.
 */
#include "db/EditableGridModel.h"

#include "db/Database.h"
#include "db/StoredText.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace GridText {

GridCell refused(const QString& why)
{
    return {QVariant(), why, {}};
}

GridCell stored(const QVariant& v)
{
    return {v, QString(), {}};
}

QDate dateOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}$"));
    // The pattern rejects any other shape before Qt parses it; "2024-3-1" passes, while
    // "2024-13-1" passes the pattern but gives an invalid date.
    return form.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyy-M-d")) : QDate();
}

QTime timeOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?$"));
    if (!form.match(text).hasMatch())
        return QTime();
    // Two colons mean seconds are present: "8:30:15" is read as H:mm:ss, "8:30" as H:mm.
    return QTime::fromString(text, text.count(QLatin1Char(':')) == 2 ? QStringLiteral("H:mm:ss")
                                                                       : QStringLiteral("H:mm"));
}

}  // namespace GridText

EditableGridModel::EditableGridModel(QSqlDatabase db, QStringList captions, QSet<int> editable, Writer writer,
                                     QObject* parent)
    : QueryGridModel(std::move(captions), parent), db_(std::move(db)), editable_(std::move(editable)),
      writer_(std::move(writer))
{
    const QString file = db_.databaseName();
    // Each SQLite connection to ":memory:" is a separate empty database, so a clone could not see
    // these rows.
    if (!file.isEmpty() && file != QLatin1String(":memory:")) {
        // The object's address makes the connection name distinct for each live grid.
        readerName_ = QStringLiteral("editable grid %1").arg(quintptr(this), 0, 16);
        reader_ = QSqlDatabase::cloneDatabase(db_, readerName_);
        if (!reader_.open() || !Database::applySettings(reader_)) {
            reader_.close();
            reader_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(readerName_);
            readerName_.clear();
        }
    }
    if (!reader_.isValid())
        reader_ = db_;
}

EditableGridModel::~EditableGridModel()
{
    clear();
    // The reader's handle is released before `removeDatabase`, which Qt expects once no handle
    // uses the connection.
    reader_ = QSqlDatabase();
    if (!readerName_.isEmpty())
        QSqlDatabase::removeDatabase(readerName_);
}

QSet<int> EditableGridModel::everyColumn(const QStringList& captions)
{
    QSet<int> all;
    for (int c = 0; c < captions.size(); ++c)
        all << c;
    return all;
}

bool EditableGridModel::run(const std::function<QSqlQuery(QSqlDatabase reader)>& select, QString* error)
{
    // The last query's statement goes first: while it is open, the
    // connection would go on reading the database as it was then.
    clear();
    // Corrections are keyed by row and column of the old result, so they do not carry over to a
    // new one.
    corrected_.clear();
    return show(select(reader_), error);
}

Qt::ItemFlags EditableGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QueryGridModel::flags(index);
    if (index.isValid() && editable_.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant EditableGridModel::data(const QModelIndex& item, int role) const
{
    if (!item.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QueryGridModel::data(item, role);
    // Key is row * 64 + column, e.g. row 3, column 5 gives 197; keys stay distinct while columns
    // are below 64.
    const auto it = corrected_.constFind(key(item.row(), item.column()));
    const QVariant v = it != corrected_.constEnd() ? *it : QueryGridModel::data(item, role);
    // The editor gets plain text, whatever the field's type.
    return role == Qt::EditRole ? QVariant(v.isNull() ? QString() : v.toString()) : v;
}

bool EditableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !editable_.contains(index.column()))
        return false;
    const QString text = value.toString();
    // Text equal to what is shown is accepted without calling the writer.
    if (text == data(index, Qt::EditRole).toString())
        return true;
    // Whatever the column, a cell's text takes the rule of every stored box.
    if (!StoredText::fits(text)) {
        emit editRefused(StoredText::refusal());
        return false;
    }
    // The rowid sits in the hidden column just past the captions, at index `columnCount()`.
    const qint64 rowId = field(index.row(), columnCount()).toLongLong();
    const GridCell cell = writer_(db_, rowId, index.column(), text);
    if (!cell.ok()) {
        emit editRefused(cell.refusal);
        return false;
    }
    corrected_.insert(key(index.row(), index.column()), cell.stored);
    for (auto it = cell.alongside.constBegin(); it != cell.alongside.constEnd(); ++it)
        corrected_.insert(key(index.row(), it.key()), it.value());
    // When the writer changed other columns, the whole row is repainted; otherwise only the edited
    // cell.
    const int first = cell.alongside.isEmpty() ? index.column() : 0;
    const int last = cell.alongside.isEmpty() ? index.column() : columnCount() - 1;
    emit dataChanged(index.siblingAtColumn(first), index.siblingAtColumn(last), {Qt::DisplayRole, Qt::EditRole});
    return true;
}
