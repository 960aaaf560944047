#pragma once
#include "reports/ReportStaging.h"

class QPagedPaintDevice;
class QWidget;

// The print path as the operator meets it. Each long step (counting,
// staging, laying out, writing the PDF, printing) shows a progress window
// with 取消, which stops the step and leaves no staged rows behind.
namespace ReportPrint {

// A print of more pages than this asks first, with the rows and pages.
constexpr qint64 kAskAbovePages = 200;

// The print button of every query window: counts the rows of `source`,
// asks before a print of many pages, stages the rows, lays them out and
// shows them in the print preview (ReportViewer), and tells the operator in
// plain words when a step failed. Returns how it went.
ReportOutcome print(QWidget* parent, const ReportStaging& report, const ReportSource& source);

// Lays the staged rows out and shows them in the print preview; a missing
// or broken template, or a staging table that cannot be read, comes back
// as the outcome.
ReportOutcome preview(QWidget* parent, const ReportStaging& report);

// Writes `document` as the PDF `file`, or paints it on `printer`, from the
// preview.
ReportOutcome savePdf(QWidget* parent, const ReportDocument& document, const QString& file);
ReportOutcome toPrinter(QWidget* parent, const ReportDocument& document, QPagedPaintDevice* printer);

}  // namespace ReportPrint
