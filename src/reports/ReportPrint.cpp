/*
 * Drives the operator's print path. print() counts the source's rows under one progress window and
 * asks before a long print. It then hands staging to show(), which stages, builds the document and
 * lays it out under a second window before opening the preview. preview() runs the same show()
 * with no staging step, and savePdf() and toPrinter() route the preview's output through output().
 * Once rows are staged, an operator stop ends with a Cancelled outcome and an emptied staging
 * table; told() turns every other failure into a prompt.
 */
#include "reports/ReportPrint.h"

#include "reports/ReportViewer.h"
#include "ui/Prompter.h"
#include "ui/WorkProgress.h"

#include <functional>

namespace ReportPrint {

namespace {

ReportOutcome stopped()
{
    ReportOutcome o;
    o.status = ReportOutcome::Status::Cancelled;
    return o;
}

ReportOutcome told(QWidget* parent, const ReportOutcome& o)
{
    // A stop needs no message, since the operator asked for it.
    if (!o.ok() && o.status != ReportOutcome::Status::Cancelled)
        Prompt::exclaim(parent, o.message());
    return o;
}

// Runs `first` (the staging) and lays the staged rows out under one
// progress window, then shows them. A layout the operator stopped leaves
// the staging table empty.
ReportOutcome show(QWidget* parent, const ReportStaging& report, const std::function<ReportOutcome(WorkProgress*)>& first)
{
    // Declared outside the block so that the document outlives the progress window, which closes
    // before the preview opens.
    std::optional<ReportDocument> doc;
    {
        WorkProgress work(parent, QStringLiteral("正在准备打印数据…"), WorkProgress::Stop::Allowed);
        ReportOutcome o = first ? first(&work) : ReportOutcome();
        if (!o.ok())
            return o;
        // A missing or broken template, or a staging table that cannot be read, comes back in o.
        doc = report.document(&o);
        if (!doc)
            return o;
        work.setText(QStringLiteral("正在排版…"));
        QString error;
        if (!doc->layOut(nullptr, work.goOn(), &error)) {
            // layOut fails both when goOn said no and when a row could not be read; stopped()
            // tells the two apart.
            if (work.stopped()) {
                report.discard();
                return stopped();
            }
            o.status = ReportOutcome::Status::DataFailed;
            o.detail = error;
            return o;
        }
    }
    ReportViewer::current().show(parent, *doc);
    return ReportOutcome();
}

}  // namespace

ReportOutcome print(QWidget* parent, const ReportStaging& report, const ReportSource& source)
{
    ReportOutcome counted;
    {
        // The block is its own, so the counting window closes before the confirmation prompt
        // appears.
        WorkProgress work(parent, QStringLiteral("正在统计要打印的行数…"), WorkProgress::Stop::Allowed);
        counted = report.count(source, work.goOn());
    }
    if (!counted.ok())
        return told(parent, counted);
    ReportOutcome o;
    const std::optional<qint64> pages = report.pagesFor(counted.rows, &o);
    if (!pages)
        return told(parent, o);
    if (*pages > kAskAbovePages &&
        !Prompt::confirm(parent,
                         QStringLiteral("要打印的数据共 %1 行，约 %2 页，打印要很长时间。\n确定要打印吗？")
                             .arg(counted.rows)
                             .arg(*pages),
                         QString(), Prompter::Icon::Question, false))
        return stopped();
    // A copy is needed because stage() is not const and report is held by const reference;
    // counted.rows lets the staging report progress in thousandths.
    ReportStaging staging = report;
    return told(parent, show(parent, report, [&](WorkProgress* work) {
                    return staging.stage(source, work->goOn(), counted.rows);
                }));
}

ReportOutcome preview(QWidget* parent, const ReportStaging& report)
{
    return show(parent, report, {});
}

namespace {

ReportOutcome output(QWidget* parent, const ReportDocument& document, const QString& text,
                     const std::function<bool(QString*, const ReportProgress&)>& write)
{
    WorkProgress work(parent, text, WorkProgress::Stop::Allowed);
    QString error;
    if (write(&error, work.goOn()))
        return ReportOutcome();
    // As in show(), only an operator stop empties the staging table; a write failure leaves the
    // rows staged.
    if (work.stopped()) {
        document.discardRows();
        return stopped();
    }
    ReportOutcome o;
    o.status = ReportOutcome::Status::OutputFailed;
    o.detail = error;
    return o;
}

}  // namespace

ReportOutcome savePdf(QWidget* parent, const ReportDocument& document, const QString& file)
{
    return output(parent, document, QStringLiteral("正在保存PDF文件…"),
                  [&](QString* error, const ReportProgress& goOn) { return document.renderPdf(file, error, goOn); });
}

ReportOutcome toPrinter(QWidget* parent, const ReportDocument& document, QPagedPaintDevice* printer)
{
    return output(parent, document, QStringLiteral("正在打印…"),
                  [&](QString* error, const ReportProgress& goOn) { return document.paint(printer, error, goOn); });
}

}  // namespace ReportPrint
