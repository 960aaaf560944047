#pragma once
#include "reports/ReportDocument.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The rows a print takes: a SELECT with the values it binds. A print reads
// them again from the database, as the grid's own statement does.
struct ReportSource {
    QString select;
    QVariantList values;
};

// The print path of every report: count the rows to print, empty the
// report's staging table and fill it with them in the database itself (in
// one transaction, so a failed fill leaves the last print's rows), then
// lay the staged rows out with the report's template and show them. The
// service that owns the rows names them (a ReportSource); the window prints
// them through ReportPrint, which asks before a print of many pages, shows
// how far each step has come and lets the operator stop it. Nothing here
// shows a window.
//
// The staged rows are printed in the order they were staged. Columns are
// matched to the staging table by name, without regard to case; a column
// the staging table lacks is left out.
class ReportStaging {
public:
    ReportStaging(QSqlDatabase db, QString stagingTable, QString templateName);

    // How many rows `source` holds (outcome.rows).
    ReportOutcome count(const ReportSource& source, const ReportProgress& goOn = {}) const;
    // Stages the rows of a SELECT with bound values, in its order. `goOn`
    // hears how far it has come against `expected` rows; stopped, it
    // leaves the staging table empty.
    ReportOutcome stage(const QString& select, const QVariantList& values = {}, const ReportProgress& goOn = {},
                        qint64 expected = 0);
    ReportOutcome stage(const ReportSource& source, const ReportProgress& goOn = {}, qint64 expected = 0)
    {
        return stage(source.select, source.values, goOn, expected);
    }
    // No rows: what a print stages after a query the database refused.
    ReportSource nothing() const;
    // Empties the staging table: what a stopped print leaves.
    void discard() const;
    // Stages rows the window built itself (codes turned into words, say).
    ReportOutcome stageRows(const QStringList& columns, const QList<QVariantList>& rows);

    // The template and the staged rows, ready to lay out and print; the
    // rows stay in the staging table.
    std::optional<ReportDocument> document(ReportOutcome* outcome = nullptr) const;

    // About how many pages `rows` rows take with the report's template.
    std::optional<qint64> pagesFor(qint64 rows, ReportOutcome* outcome) const;

    // Writes the staged rows as a PDF file.
    ReportOutcome renderPdf(const QString& file) const;

    const QString& stagingTable() const { return table_; }
    const QString& templateName() const { return template_; }

private:
    std::optional<ReportTemplate> loadTemplate(ReportOutcome& o) const;

    QSqlDatabase db_;
    QString table_;
    QString template_;
};
