/*
 * Moves a report's rows into its staging table and builds printable documents from them. stage()
 * has the database copy a SELECT's rows straight into the table, while stageRows() goes through
 * fill(), which inserts rows the caller built one by one. Both empty the table first inside a
 * Transaction and commit only after every row went in. Columns are matched by lowercased name
 * through columnsOf(), whose empty result also stands for a missing staging table. document()
 * loads the template, requires every template field to be in the table, counts the staged rows and
 * hands the quoted table and fields to ReportDocument.
 */
#include "reports/ReportStaging.h"

#include "db/Clock.h"
#include "db/Database.h"
#include "db/Transaction.h"

#include <QHash>
#include <functional>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Double quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier
// early.
QString quoted(QString identifier)
{
    return QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The staging table's own spelling of each column, looked up without
// regard to case.
QHash<QString, QString> columnsOf(QSqlDatabase db, const QString& table)
{
    QHash<QString, QString> out;
    // db.record() yields no fields for a table it cannot find, so an empty hash means there is no
    // staging table; when two names differ only in case, the later one wins.
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i).toLower(), r.fieldName(i));
    return out;
}

ReportOutcome failed(ReportOutcome::Status status, const QString& detail)
{
    ReportOutcome o;
    o.status = status;
    o.detail = detail;
    return o;
}

// Inserts rows into the staging table after emptying it. `next` yields one
// row at a time (in `columns` order) and false when there are no more.
template <typename NextRow>
ReportOutcome fill(QSqlDatabase db, const QString& table, const QStringList& columns, NextRow next,
                   const std::function<QString()>& sourceError)
{
    const QHash<QString, QString> known = columnsOf(db, table);
    if (known.isEmpty())
        return failed(ReportOutcome::Status::DataFailed, QStringLiteral("没有打印用表“%1”").arg(table));
    // kept holds the index of each matched input column, so row values are picked by position. A
    // second column naming the same table column is skipped, and the first wins: columns Name,
    // NAME, x against a table with only name give kept {0}.
    QList<int> kept;
    QStringList names, marks;
    for (int i = 0; i < columns.size(); ++i) {
        const auto it = known.constFind(columns.at(i).toLower());
        if (it == known.constEnd() || names.contains(quoted(*it)))
            continue;
        kept << i;
        names << quoted(*it);
        marks << QStringLiteral("?");
    }

    Transaction tx(db);
    if (!tx.begun())
        return failed(ReportOutcome::Status::DataFailed, db.lastError().text());
    QSqlQuery clear(db);
    // Every failure from here on returns before tx.commit(), so nothing from this fill is
    // committed.
    if (!clear.exec(QStringLiteral("DELETE FROM %1").arg(quoted(table))))
        return failed(ReportOutcome::Status::DataFailed, clear.lastError().text());

    int count = 0;
    QSqlQuery insert(db);
    // With no matched column, each row still inserts a row of defaults, so the staged count
    // matches the rows given.
    const bool anyColumn = !names.isEmpty();
    if (anyColumn &&
        !insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        return failed(ReportOutcome::Status::DataFailed, insert.lastError().text());
    QVariantList row;
    while (next(row)) {
        if (anyColumn) {
            for (int i = 0; i < kept.size(); ++i)
                insert.bindValue(i, row.value(kept.at(i)));
            if (!insert.exec())
                return failed(ReportOutcome::Status::DataFailed, insert.lastError().text());
        } else {
            QSqlQuery empty(db);
            if (!empty.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))))
                return failed(ReportOutcome::Status::DataFailed, empty.lastError().text());
        }
        ++count;
    }
    // Asked only after next() reports no more rows: a source that ended on an error fails the
    // whole fill instead of committing what it had.
    const QString error = sourceError();
    if (!error.isEmpty())
        return failed(ReportOutcome::Status::DataFailed, error);
    if (!tx.commit())
        return failed(ReportOutcome::Status::DataFailed, db.lastError().text());
    ReportOutcome o;
    o.rows = count;
    return o;
}

}  // namespace

ReportStaging::ReportStaging(QSqlDatabase db, QString stagingTable, QString templateName)
    : db_(std::move(db)), table_(std::move(stagingTable)), template_(std::move(templateName))
{
}

ReportOutcome ReportStaging::count(const ReportSource& source, const ReportProgress& goOn) const
{
    const Database::UnmappedReads reads(db_);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // Wrapping the statement as a subquery counts any SELECT as it stands; its values bind by
    // position.
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM (%1)").arg(source.select)))
        return failed(ReportOutcome::Status::DataFailed, q.lastError().text());
    for (int i = 0; i < source.values.size(); ++i)
        q.bindValue(i, source.values.at(i));
    bool stopped = false;
    // The total is unknown while counting, so goOn only ever hears -1. stopped records that goOn
    // said no, which a false ran alone cannot tell apart from an error.
    const bool ran = Database::execStoppable(q, [&](qint64) { return goOn ? !(stopped = !goOn(-1)) : true; });
    if (stopped)
        return failed(ReportOutcome::Status::Cancelled, QString());
    if (!ran || !q.next())
        return failed(ReportOutcome::Status::DataFailed, q.lastError().text());
    ReportOutcome o;
    o.rows = q.value(0).toLongLong();
    return o;
}

ReportOutcome ReportStaging::stage(const QString& select, const QVariantList& values, const ReportProgress& goOn,
                                   qint64 expected)
{
    auto bind = [&](QSqlQuery& q) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
    };
    // The statement's columns, by name, without running it.
    QSqlQuery probe(db_);
    if (!probe.prepare(QStringLiteral("SELECT * FROM (%1) LIMIT 0").arg(select)))
        return failed(ReportOutcome::Status::DataFailed, probe.lastError().text());
    bind(probe);
    if (!probe.exec())
        return failed(ReportOutcome::Status::DataFailed, probe.lastError().text());
    const QSqlRecord record = probe.record();
    // Releases the probe's result before the table is emptied and refilled.
    probe.finish();
    const QHash<QString, QString> known = columnsOf(db_, table_);
    if (known.isEmpty())
        return failed(ReportOutcome::Status::DataFailed, QStringLiteral("没有打印用表“%1”").arg(table_));
    QStringList names, picks;
    // Each insert column, in the staging table's spelling, is paired with a pick in the
    // statement's spelling. Statement columns the table lacks, or that repeat one already matched,
    // are dropped.
    for (int i = 0; i < record.count(); ++i) {
        const auto it = known.constFind(record.fieldName(i).toLower());
        if (it == known.constEnd() || names.contains(quoted(*it)))
            continue;
        names << quoted(*it);
        picks << quoted(record.fieldName(i));
    }
    // When no column is shared, a NULL goes into rowid for each row, so the engine still makes one
    // numbered row per source row and the count stays right.
    if (names.isEmpty()) {
        names << QStringLiteral("rowid");
        picks << QStringLiteral("NULL");
    }

    const Database::UnmappedReads reads(db_);
    Transaction tx(db_);
    if (!tx.begun())
        return failed(ReportOutcome::Status::DataFailed, db_.lastError().text());
    QSqlQuery clear(db_);
    if (!clear.exec(QStringLiteral("DELETE FROM %1").arg(quoted(table_))))
        return failed(ReportOutcome::Status::DataFailed, clear.lastError().text());
    // The engine copies the rows itself, in the statement's order: the
    // staging table, emptied, numbers them from 1 as they come.
    QSqlQuery insert(db_);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (%4)")
                            .arg(quoted(table_), names.join(QLatin1Char(',')), picks.join(QLatin1Char(',')), select)))
        return failed(ReportOutcome::Status::DataFailed, insert.lastError().text());
    bind(insert);
    bool stopped = false;
    const bool ran = Database::execStoppable(insert, [&](qint64 last) {
        // Progress is given in thousandths of expected and held below 1000 until the copy ends.
        // For example, 500 rows of 2000 gives 250, and more rows than expected stay at 999. With
        // no expected count, progress is -1.
        if (goOn && !goOn(expected > 0 ? int(std::min<qint64>(999, last * 1000 / expected)) : -1))
            stopped = true;
        return !stopped;
    });
    if (!ran) {
        // The rollback restores the last print's rows; a stop then empties the table anyway,
        // because a stopped print leaves nothing staged.
        tx.rollback();
        if (!stopped)
            return failed(ReportOutcome::Status::DataFailed, insert.lastError().text());
        discard();
        return failed(ReportOutcome::Status::Cancelled, QString());
    }
    ReportOutcome o;
    // Read before the commit, from the INSERT itself.
    o.rows = insert.numRowsAffected();
    if (!tx.commit())
        return failed(ReportOutcome::Status::DataFailed, tx.commitError().text());
    return o;
}

ReportSource ReportStaging::nothing() const
{
    // WHERE 0 matches nothing but keeps the staging table's columns, so staging this source
    // empties the table.
    return {QStringLiteral("SELECT * FROM %1 WHERE 0").arg(quoted(table_)), {}};
}

void ReportStaging::discard() const
{
    QSqlQuery clear(db_);
    clear.exec(QStringLiteral("DELETE FROM %1").arg(quoted(table_)));
}

ReportOutcome ReportStaging::stageRows(const QStringList& columns, const QList<QVariantList>& rows)
{
    int at = 0;
    // Hands out rows in list order and reports the end; the error callback always returns empty,
    // since a list cannot fail partway through.
    auto next = [&](QVariantList& row) {
        if (at >= rows.size())
            return false;
        row = rows.at(at++);
        return true;
    };
    return fill(db_, table_, columns, next, []() { return QString(); });
}

std::optional<ReportTemplate> ReportStaging::loadTemplate(ReportOutcome& o) const
{
    // Reset first, so a success leaves no earlier failure in o.
    o = ReportOutcome();
    const TemplateLoad load = ReportTemplates::load(template_);
    if (!load.ok())
        o = failed(load.problem == TemplateLoad::Problem::Missing ? ReportOutcome::Status::TemplateMissing
                                                                  : ReportOutcome::Status::TemplateBroken,
                   load.detail);
    return load.report;
}

std::optional<qint64> ReportStaging::pagesFor(qint64 rows, ReportOutcome* outcome) const
{
    ReportOutcome local;
    ReportOutcome& o = outcome ? *outcome : local;
    const std::optional<ReportTemplate> t = loadTemplate(o);
    if (!t)
        return std::nullopt;
    // A document with no rows and no print time, built only for its page arithmetic.
    return ReportDocument(*t, {}, QDateTime()).pagesFor(rows);
}

std::optional<ReportDocument> ReportStaging::document(ReportOutcome* outcome) const
{
    ReportOutcome local;
    ReportOutcome& o = outcome ? *outcome : local;
    const std::optional<ReportTemplate> loaded = loadTemplate(o);
    if (!loaded)
        return std::nullopt;
    const ReportTemplate& t = *loaded;
    const QHash<QString, QString> known = columnsOf(db_, table_);
    if (known.isEmpty()) {
        o = failed(ReportOutcome::Status::DataFailed, QStringLiteral("没有打印用表“%1”").arg(table_));
        return std::nullopt;
    }
    QStringList fields;
    // Unlike staging, which drops unmatched columns, a template field that the table lacks is an
    // error, because the report could not print it.
    for (const ReportColumn& c : t.columns) {
        const auto it = known.constFind(c.field.toLower());
        if (it == known.constEnd()) {
            o = failed(ReportOutcome::Status::TemplateBroken,
                       QStringLiteral("报表模板“%1”有误，字段“%2”不在“%3”中").arg(t.source, c.field, table_));
            return std::nullopt;
        }
        fields << quoted(*it);
    }
    QSqlQuery q(db_);
    // The row count goes into o as well as into the document.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table_))) || !q.next()) {
        o = failed(ReportOutcome::Status::DataFailed, q.lastError().text());
        return std::nullopt;
    }
    o.rows = q.value(0).toLongLong();
    return ReportDocument(t, db_, quoted(table_), fields, o.rows, Clock::now());
}

ReportOutcome ReportStaging::renderPdf(const QString& file) const
{
    ReportOutcome o;
    const std::optional<ReportDocument> doc = document(&o);
    if (!doc)
        return o;
    QString error;
    // Written with no progress and no way to stop, so this path never reports Cancelled.
    if (!doc->renderPdf(file, &error))
        return failed(ReportOutcome::Status::OutputFailed, error);
    return o;
}
