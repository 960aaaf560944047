/*
 * Provides the print preview: a modal dialog with a toolbar over a PageView, which stacks the
 * document's pages with gaps and paints only those on screen. Each page is rendered into a QImage
 * at the current scale and kept in a small cache; zooming clears it, and so does a width change in
 * fit-width mode. The toolbar's page box follows scrolling through pageShown. Its print and PDF
 * actions go through ReportPrint and close the preview when the operator stops one.
 * ReportViewer::current() returns an installed viewer when there is one, and the built-in preview
 * otherwise.
 */
#include "reports/ReportViewer.h"

#include "db/ProgramFolder.h"
#include "reports/ReportDocument.h"
#include "reports/ReportPrint.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCache>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The pages of a document one under the other. A page is painted from its
// own rows when it comes on screen, and only the last few painted are
// kept, so a report of any length costs a few pages of memory.
class PageView : public QAbstractScrollArea {
public:
    // Takes the page count and page size once; pageCount() lays the document out when needed. The
    // document is held by reference, so it must outlive the view.
    PageView(const ReportDocument& document, QWidget* parent)
        : QAbstractScrollArea(parent), doc_(document), pages_(document.pageCount()), size_(document.pageSize())
    {
        setObjectName(QStringLiteral("ReportPages"));
        viewport()->setBackgroundRole(QPalette::Dark);
        // Each image is inserted with cost 1, so at most six rendered pages are kept; QCache
        // deletes the ones it drops.
        cache_.setMaxCost(6);
    }

    std::function<void(int page)> pageShown;

    int pages() const { return pages_; }
    // The result is clamped to the last page. With a 1000-pixel page and the 12-pixel gap, step is
    // 1012, so an offset of 3036 is page 3.
    int current() const { return int(std::min<qint64>(pages_ - 1, offset() / step())); }
    void showPage(int page)
    {
        page = std::clamp(page, 0, pages_ - 1);
        // The target offset in pixels is divided by unit_, because the scroll bar counts in units.
        verticalScrollBar()->setValue(int(page * step() / unit_));
    }
    // Screen pixels per unit of the page; 0 fits the page's width.
    void zoom(double factor)
    {
        // The page in view is taken before the scale changes and shown again afterwards, so
        // zooming keeps the operator's place.
        const int page = current();
        // A factor of 0 or below returns to fit-width. Any other factor multiplies the effective
        // scale, which is held between 0.02 and 1.0 screen pixels per page unit.
        scale_ = factor <= 0 ? 0 : std::clamp(scale() * factor, 0.02, 1.0);
        cache_.clear();
        arrange();
        showPage(page);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        // Only in fit-width mode does the scale depend on the width, so only then are the cached
        // images stale.
        if (scale_ == 0)
            cache_.clear();
        arrange();
    }
    void scrollContentsBy(int, int) override
    {
        // Nothing is moved pixel by pixel: the whole viewport repaints from the new offset.
        viewport()->update();
        if (pageShown)
            pageShown(current());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), palette().dark());
        const QSize page = pagePixels();
        // The page is centred when it is narrower than the viewport, otherwise placed kGap from
        // the left, and then moved by the horizontal scroll.
        const int x = std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
        // Starts at the first page whose slot reaches the viewport and stops at the first page
        // whose top lies below it, so only visible pages are rendered.
        for (qint64 n = offset() / step(); n < pages_; ++n) {
            const qint64 top = n * step() + kGap - offset();
            if (top >= viewport()->height())
                break;
            p.drawImage(x, int(top), image(int(n)));
        }
    }

private:
    static constexpr int kGap = 12;

    double scale() const
    {
        if (scale_ > 0)
            return scale_;
        // In fit-width mode, the viewport width less both gaps and the scroll bar is divided by
        // the page width in its own units; the result never drops below 0.02.
        const int room = viewport()->width() - 2 * kGap - verticalScrollBar()->sizeHint().width();
        return std::max(0.02, room / std::max(1.0, size_.width()));
    }
    QSize pagePixels() const { return QSize(int(size_.width() * scale()), int(size_.height() * scale())); }
    qint64 step() const { return pagePixels().height() + kGap; }
    qint64 offset() const { return qint64(verticalScrollBar()->value()) * unit_; }

    void arrange()
    {
        // This is how many pixels the content runs past the viewport; below zero means everything
        // fits and the range is 0.
        const qint64 total = pages_ * step() + kGap - viewport()->height();
        // A scroll bar counts in int: very long reports scroll in coarser units.
        unit_ = std::max<qint64>(1, total / 1000000000);
        verticalScrollBar()->setRange(0, int(std::max<qint64>(0, total) / unit_));
        verticalScrollBar()->setPageStep(int(std::max<qint64>(1, viewport()->height() / unit_)));
        // About 40 pixels per arrow click, and at least one unit.
        verticalScrollBar()->setSingleStep(int(std::max<qint64>(1, 40 / unit_)));
        horizontalScrollBar()->setRange(0, std::max(0, pagePixels().width() + 2 * kGap - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        viewport()->update();
    }

    const QImage& image(int n)
    {
        if (QImage* kept = cache_.object(n))
            return *kept;
        auto* img = new QImage(pagePixels(), QImage::Format_RGB32);
        img->fill(Qt::white);
        // The page is painted in its own units and resolution, so that
        // text takes on screen the room it takes on paper.
        const int perMetre = int(std::lround(doc_.resolution() / 0.0254));
        img->setDotsPerMeterX(perMetre);
        img->setDotsPerMeterY(perMetre);
        {
            QPainter p(img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // Maps page units to screen pixels at the same scale as pagePixels().
            p.scale(scale(), scale());
            doc_.paintPage(p, n);
        }
        cache_.insert(n, img, 1);
        // Read back from the cache, which now owns the image.
        return *cache_.object(n);
    }

    const ReportDocument& doc_;
    const int pages_;
    const QSizeF size_;
    double scale_ = 0;
    qint64 unit_ = 1;
    QCache<int, QImage> cache_;
};

class PrintPreview : public ReportViewer {
public:
    void show(QWidget* parent, const ReportDocument& document) override
    {
        // The dialog is modal and on the stack. The lambdas below capture it and the document by
        // reference, which holds while exec() runs, and every child goes with the dialog when
        // show() returns.
        QDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("ReportPreview"));
        dialog.setWindowTitle(document.report().title.isEmpty() ? document.report().name : document.report().title);
        auto* view = new PageView(document, &dialog);
        auto* bar = new QToolBar(&dialog);
        QStyle* style = dialog.style();

        QAction* print = bar->addAction(QStringLiteral("打印"));
        print->setToolTip(QStringLiteral("打印报表"));
        QObject::connect(print, &QAction::triggered, &dialog, [&] { toPrinter(&dialog, document); });
        // The print dialog can print to a file as well, but a plain button
        // for the PDF is what operators look for.
        QAction* save = bar->addAction(style->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存为PDF"));
        save->setToolTip(QStringLiteral("将报表保存为PDF文件"));
        QObject::connect(save, &QAction::triggered, &dialog, [&] { toPdf(&dialog, document); });
        bar->addSeparator();

        auto* pageBox = new QSpinBox(bar);
        pageBox->setObjectName(QStringLiteral("PageBox"));
        // The range is at least 1, so the box stays valid even for a document with no pages.
        pageBox->setRange(1, std::max(1, view->pages()));
        pageBox->setAccessibleName(QStringLiteral("页码"));
        auto go = [view](int page) { view->showPage(page); };
        QObject::connect(bar->addAction(style->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("第一页")),
                         &QAction::triggered, &dialog, [go] { go(0); });
        QObject::connect(bar->addAction(style->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("上一页")),
                         &QAction::triggered, &dialog, [go, view] { go(view->current() - 1); });
        bar->addWidget(pageBox);
        bar->addWidget(new QLabel(QStringLiteral(" / %1 页 ").arg(view->pages()), bar));
        QObject::connect(bar->addAction(style->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("下一页")),
                         &QAction::triggered, &dialog, [go, view] { go(view->current() + 1); });
        QObject::connect(bar->addAction(style->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("最后一页")),
                         &QAction::triggered, &dialog, [go, view] { go(view->pages() - 1); });
        QObject::connect(pageBox, &QSpinBox::editingFinished, &dialog, [go, pageBox] { go(pageBox->value() - 1); });
        // The blocker keeps this programmatic update from emitting the box's signals while it
        // follows scrolling.
        view->pageShown = [pageBox](int page) {
            const QSignalBlocker quiet(pageBox);
            pageBox->setValue(page + 1);
        };
        bar->addSeparator();
        QObject::connect(bar->addAction(QStringLiteral("放大")), &QAction::triggered, &dialog, [view] { view->zoom(1.25); });
        QObject::connect(bar->addAction(QStringLiteral("缩小")), &QAction::triggered, &dialog, [view] { view->zoom(0.8); });
        QObject::connect(bar->addAction(QStringLiteral("适合宽度")), &QAction::triggered, &dialog, [view] { view->zoom(0); });

        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(view, 1);
        dialog.resize(1000, 720);
        dialog.exec();
    }

private:
    // A print or a PDF the operator stopped ends the preview: its rows are
    // no longer staged.
    static void tell(QDialog* dialog, const ReportOutcome& o, const QString& failed)
    {
        // reject() ends exec() in show(); a failure leaves the preview open and puts the detail
        // into the %1 of failed.
        if (o.status == ReportOutcome::Status::Cancelled)
            dialog->reject();
        else if (!o.ok())
            Prompt::exclaim(dialog, failed.arg(o.detail));
    }

    static void toPrinter(QDialog* dialog, const ReportDocument& document)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(document.report().title);
        printer.setCreator(QStringLiteral("门禁管理系统"));
        // Set before the print dialog opens, so the dialog starts with the template's paper and
        // orientation.
        document.setUpPage(&printer);
        QPrintDialog choose(&printer, dialog);
        if (choose.exec() != QDialog::Accepted)
            return;
        // Qt's print dialog can print into a file of its own choosing.
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            // A non-empty reason from ProgramFolder::refusal stops the output before anything is
            // written.
            if (const QString why = ProgramFolder::refusal(printer.outputFileName()); !why.isEmpty()) {
                Prompt::exclaim(dialog, QStringLiteral("报表输出失败：%1").arg(why));
                return;
            }
        }
        tell(dialog, ReportPrint::toPrinter(dialog, document, &printer), QStringLiteral("报表输出失败：%1"));
    }

    static void toPdf(QDialog* dialog, const ReportDocument& document)
    {
        const QString file = FileDialogs::saveFile(dialog, QStringLiteral("保存为PDF"),
                                                   document.report().title + QStringLiteral(".pdf"),
                                                   QStringLiteral("PDF 文件 (*.pdf)"), FileDialogs::Suffix::Always);
        // No file was chosen, so nothing is written.
        if (file.isEmpty())
            return;
        tell(dialog, ReportPrint::savePdf(dialog, document, file), QStringLiteral("PDF 文件保存失败：%1"));
    }
};

// Null until install() sets a viewer; install(nullptr) returns to the built-in preview.
ReportViewer* installed = nullptr;

}  // namespace

ReportViewer& ReportViewer::current()
{
    // Built on first use and kept until the program ends.
    static PrintPreview preview;
    return installed ? *installed : static_cast<ReportViewer&>(preview);
}

void ReportViewer::install(ReportViewer* v)
{
    installed = v;
}
