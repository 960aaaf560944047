#pragma once
#include "reports/ReportTemplate.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;

// How a print went. message() is the text the operator is shown.
struct ReportOutcome {
    enum class Status { Done, TemplateMissing, TemplateBroken, DataFailed, OutputFailed, Cancelled };
    Status status = Status::Done;
    QString detail;
    qint64 rows = 0;   // rows counted, staged or printed
    bool ok() const { return status == Status::Done; }
    QString message() const;
};

// How far long report work has come, in thousandths (below 0 while that
// is unknown), told now and then on the thread that does the work; false
// stops the work.
using ReportProgress = std::function<bool(int permille)>;

// A template together with the rows it prints, laid out page by page with
// QPainter: every page carries the page header, the title, the column
// captions and the page footer, and as many rows as fit. A text wider than
// its column wraps within its row, which grows to hold it: nothing printed
// is shortened. A row that fits a page is never split; one taller than a
// page continues on the next, under the column captions repeated there
// and with its card (without a card column, its first column) again.
//
// A staged report's rows stay in the staging table: the layout reads them
// once and keeps only where each page starts, and a page reads its own
// rows when it is painted. Whatever the count, no more than a page of rows
// is held at a time.
class ReportDocument {
public:
    ReportDocument() = default;
    // Rows the caller holds.
    ReportDocument(ReportTemplate report, QList<QStringList> rows, QDateTime printedAt);
    // The rows of `table` (its `fields`, quoted) in the order they were staged.
    ReportDocument(ReportTemplate report, QSqlDatabase db, const QString& table, const QStringList& fields,
                   qint64 count, QDateTime printedAt);

    const ReportTemplate& report() const { return report_; }
    qint64 rowCount() const;
    // Every row as printed (numbers with their places): for tests and
    // reports known to be small.
    QList<QStringList> rows() const;

    // Sets A4, the template's orientation and the margins on `device`.
    void setUpPage(QPagedPaintDevice* device) const;

    // Works out where each page starts on `device` (by default the PDF's
    // page, which the preview shows), reading every row once. False when
    // `goOn` stopped it or a row could not be read (`error`).
    bool layOut(QPagedPaintDevice* device = nullptr, const ReportProgress& goOn = {}, QString* error = nullptr) const;
    // How many pages the report takes on `device`; lays it out when needed.
    int pageCount(QPagedPaintDevice* device = nullptr) const;
    // About how many pages `rows` one-line rows take on the PDF's page.
    qint64 pagesFor(qint64 rows) const;
    // The size of the PDF's page in its own units, and its resolution.
    QSizeF pageSize() const;
    int resolution() const;

    // Paints page `page` (from 0) of the laid-out PDF page with `p`, which
    // paints in that page's units.
    bool paintPage(QPainter& p, int page, QString* error = nullptr) const;

    // Paints every page onto `device` (a printer or a PDF writer), whose
    // page is already set up, laying it out first when needed. False with
    // a reason when painting cannot start or go on, or when `goOn` stopped it.
    bool paint(QPagedPaintDevice* device, QString* error = nullptr, const ReportProgress& goOn = {}) const;

    // Writes the report as a PDF file. The file appears complete or not
    // at all.
    bool renderPdf(const QString& file, QString* error = nullptr, const ReportProgress& goOn = {}) const;

    // Empties the staging table the rows come from: a print the operator
    // stopped leaves no rows behind.
    void discardRows() const;

    struct Source;
    struct Layout;

private:
    std::shared_ptr<const Layout> layoutFor(QPagedPaintDevice* device, const ReportProgress& goOn, QString* error) const;
    bool paintOne(QPainter& p, const Layout& layout, int page, QString* error) const;

    ReportTemplate report_;
    std::shared_ptr<Source> source_;
    QDateTime printedAt_;
    mutable std::shared_ptr<const Layout> layout_;
};
