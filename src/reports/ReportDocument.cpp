#include "reports/ReportDocument.h"

#include "db/Database.h"
#include "db/FileWrite.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

const QMarginsF kMarginsMm(12, 10, 12, 10);
// The PDF's resolution; the preview shows the PDF's pages.
constexpr int kPdfResolution = 600;
constexpr qint64 kFirst = std::numeric_limits<qint64>::min();
constexpr qint64 kLast = std::numeric_limits<qint64>::max();
// How often long work tells how far it has come (and may be stopped).
constexpr qint64 kTellEveryMs = 50;

QString expand(QString text, const ReportTemplate& t, int page, int pages, qint64 count, const QDateTime& at)
{
    if (!text.contains(QLatin1Char('{')))
        return text;
    text.replace(QLatin1String("{title}"), t.title);
    text.replace(QLatin1String("{page}"), QString::number(page));
    text.replace(QLatin1String("{pages}"), QString::number(pages));
    text.replace(QLatin1String("{count}"), QString::number(count));
    text.replace(QLatin1String("{date}"), at.date().toString(QStringLiteral("yyyy-MM-dd")));
    text.replace(QLatin1String("{time}"), at.time().toString(QStringLiteral("HH:mm:ss")));
    return text;
}

bool hasText(const QStringList& band)
{
    return std::any_of(band.begin(), band.end(), [](const QString& s) { return !s.isEmpty(); });
}

// A text laid out in lines no wider than `width`: at word boundaries where
// there are any, else anywhere, so a long number or a Chinese name breaks
// inside instead of being cut short.
struct Wrapped {
    QTextLayout layout;
    double height = 0;

    Wrapped(const QString& text, const QFont& font, QPaintDevice* device, double width)
        : layout(text, font, device)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
    }
};

// Calls `tell` when kTellEveryMs have passed since it last did.
class Teller {
public:
    explicit Teller(const ReportProgress& goOn) : goOn_(goOn) { clock_.start(); }
    bool goOn(qint64 done, qint64 total)
    {
        if (!goOn_ || clock_.elapsed() < next_)
            return true;
        next_ = clock_.elapsed() + kTellEveryMs;
        return goOn_(total > 0 ? int(std::min<qint64>(999, done * 1000 / total)) : -1);
    }

private:
    const ReportProgress& goOn_;
    QElapsedTimer clock_;
    qint64 next_ = 0;
};

}  // namespace

QString ReportOutcome::message() const
{
    switch (status) {
    case Status::Done:
    case Status::Cancelled: return QString();
    case Status::TemplateMissing:
    case Status::TemplateBroken: return detail + QStringLiteral("，无法打印。");
    case Status::DataFailed: return QStringLiteral("准备打印数据时出错，未打印：%1").arg(detail);
    case Status::OutputFailed: return QStringLiteral("报表输出失败：%1").arg(detail);
    }
    return detail;
}

// The rows, each under a key that grows with their order: the position in
// a held list, or the staged row's rowid.
struct ReportDocument::Source {
    QList<QStringList> held;
    QSqlDatabase db;
    QString table;    // quoted
    QString select;   // "SELECT rowid, fields FROM table", for staged rows
    qint64 count = 0;
    QList<int> decimals;

    void format(QStringList& row) const
    {
        for (int c = 0; c < decimals.size() && c < row.size(); ++c) {
            if (decimals.at(c) < 0)
                continue;
            bool number = false;
            const double v = row.at(c).toDouble(&number);
            if (number)
                row[c] = QString::number(v, 'f', decimals.at(c));
        }
    }

    // Hands `take` the rows whose keys lie in first..last, in order, until
    // it answers false.
    template <class Take>
    bool read(qint64 first, qint64 last, Take take, QString* error) const
    {
        if (select.isEmpty()) {
            for (qint64 k = std::max<qint64>(first, 0); k < held.size() && k <= last; ++k)
                if (!take(k, held.at(k)))
                    break;
            return true;
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(select + QStringLiteral(" WHERE rowid BETWEEN ? AND ? ORDER BY rowid"));
        q.addBindValue(first);
        q.addBindValue(last);
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        const int n = q.record().count() - 1;
        QStringList row;
        while (q.next()) {
            row.resize(n);
            for (int i = 0; i < n; ++i) {
                const QVariant v = q.value(i + 1);
                row[i] = v.isNull() ? QString() : v.toString();
            }
            format(row);
            if (!take(q.value(0).toLongLong(), row))
                return true;
        }
        if (q.lastError().isValid()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        return true;
    }
};

struct ReportDocument::Layout {
    // The device it was made for, by its measures.
    int width = 0, height = 0, dpiX = 0, dpiY = 0;
    QPaintDevice* device = nullptr;
    std::unique_ptr<QBuffer> sink;
    std::unique_ptr<QPdfWriter> pdfPage;   // the PDF's page, when laid out for it

    QFont bandFont, titleFont, captionFont, rowFont;
    double w = 0, h = 0;
    double bandHeight = 0, titleHeight = 0, rowHeight = 0, pad = 0;
    double titleTop = 0, captionTop = 0, firstRowTop = 0, footerTop = 0;
    double captionHeight = 0, lineHeight = 0, rowRoom = 0, room = 0, ascent = 0;
    int linesPerPage = 1;
    QList<double> columnLeft;   // one more than columns: the right edge last
    QList<Qt::Alignment> align;
    std::optional<QFontMetricsF> rowMetrics;
    // The captions, the same on every page, laid out once.
    std::vector<std::unique_ptr<Wrapped>> captions;
    // Widths of texts that had to be measured: a column holds few of them
    // (a direction, a building); kept up to a bound.
    mutable QHash<QString, double> measured;
    std::array<double, 128> advance{};   // of each ASCII character in the row font
    double wide = 0;                     // room allowed for any other character

    // Where each page starts: a row's key and its first line there.
    struct Start {
        qint64 key;
        int line;
    };
    std::vector<Start> starts;

    bool fits(QPagedPaintDevice* d) const
    {
        return d->width() == width && d->height() == height && d->logicalDpiX() == dpiX && d->logicalDpiY() == dpiY;
    }
    double cellWidth(int col) const { return columnLeft.at(col + 1) - columnLeft.at(col) - 2 * pad; }
    double heightOf(int lines) const { return std::ceil(std::max(rowHeight, lines * lineHeight + rowRoom)); }

    // The width of `text` in the row font when it fits column `col` on one
    // line, else -1. Most values are short: a bound from the characters'
    // widths settles them without shaping the text.
    double oneLine(const QString& text, int col) const
    {
        const double room = cellWidth(col);
        double bound = advance['M'];
        bool ascii = true;
        for (const QChar ch : text) {
            const ushort u = ch.unicode();
            ascii = ascii && u < 128;
            bound += u < 128 ? advance[u] : wide;
        }
        if (bound <= room && (ascii || align.at(col) == Qt::AlignLeft))
            return bound - advance['M'];
        const double exact = widthOf(text);
        return exact <= room ? exact : -1;
    }
    double widthOf(const QString& text) const
    {
        if (const auto it = measured.constFind(text); it != measured.constEnd())
            return *it;
        if (measured.size() > 4096)
            measured.clear();
        return *measured.insert(text, rowMetrics->horizontalAdvance(text));
    }
    int linesOf(const QStringList& texts) const
    {
        int most = 1;
        for (int c = 0; c + 1 < columnLeft.size(); ++c) {
            const QString& t = c < texts.size() ? texts.at(c) : QString();
            if (!t.isEmpty() && cellWidth(c) > 0 && oneLine(t, c) < 0)
                most = std::max(most, int(Wrapped(t, rowFont, device, cellWidth(c)).layout.lineCount()));
        }
        return most;
    }
};

namespace {

using Layout = ReportDocument::Layout;

struct Piece {
    qint64 key;
    int firstLine;
    int lines;
    double height;
};

// Puts rows on pages one after another. A row that fits a page is never
// split: it moves to the next page. A taller one fills what is left of
// this page and continues on the next ones, under the captions repeated
// there.
class Placer {
public:
    explicit Placer(const Layout& l) : l_(l) {}

    // The lines `from`.. of a row of `lines` lines; `put(piece, newPage)`
    // hears each piece and whether it begins a page, and may stop it.
    template <class Put>
    bool place(qint64 key, int lines, int from, Put&& put)
    {
        const double h = l_.heightOf(lines);
        if (from == 0 && (h <= l_.room || lines <= l_.linesPerPage)) {
            const bool turn = used_ > 0 && used_ + h > l_.room;
            if (turn)
                used_ = 0;
            used_ += h;
            return put(Piece{key, 0, lines, h}, turn);
        }
        for (int done = from; done < lines;) {
            int fit = int((l_.room - used_ - l_.rowRoom) / l_.lineHeight);
            const bool turn = fit < 1;
            if (turn) {
                used_ = 0;
                fit = l_.linesPerPage;
            }
            const int take = std::min(fit, lines - done);
            const double ph = l_.heightOf(take);
            used_ += ph;
            if (!put(Piece{key, done, take, ph}, turn))
                return false;
            done += take;
        }
        return true;
    }

private:
    const Layout& l_;
    double used_ = 0;
};

}  // namespace

ReportDocument::ReportDocument(ReportTemplate report, QList<QStringList> rows, QDateTime printedAt)
    : report_(std::move(report)), source_(std::make_shared<Source>()), printedAt_(std::move(printedAt))
{
    for (const ReportColumn& c : report_.columns)
        source_->decimals << c.decimals;
    source_->held = std::move(rows);
    for (QStringList& row : source_->held)
        source_->format(row);
    source_->count = source_->held.size();
}

ReportDocument::ReportDocument(ReportTemplate report, QSqlDatabase db, const QString& table, const QStringList& fields,
                               qint64 count, QDateTime printedAt)
    : report_(std::move(report)), source_(std::make_shared<Source>()), printedAt_(std::move(printedAt))
{
    for (const ReportColumn& c : report_.columns)
        source_->decimals << c.decimals;
    source_->db = std::move(db);
    source_->table = table;
    source_->select = QStringLiteral("SELECT rowid, %1 FROM %2").arg(fields.join(QLatin1Char(',')), table);
    source_->count = count;
}

qint64 ReportDocument::rowCount() const
{
    return source_ ? source_->count : 0;
}

QList<QStringList> ReportDocument::rows() const
{
    QList<QStringList> out;
    if (source_)
        source_->read(kFirst, kLast, [&](qint64, const QStringList& row) { out << row; return true; }, nullptr);
    return out;
}

void ReportDocument::setUpPage(QPagedPaintDevice* device) const
{
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageOrientation(report_.orientation);
    device->setPageMargins(kMarginsMm, QPageLayout::Millimeter);
}

namespace {

// The measures of `report` on `device`, without its pages.
std::shared_ptr<Layout> measure(const ReportTemplate& report, QPagedPaintDevice* device)
{
    auto m = std::make_shared<Layout>();
    m->device = device;
    m->width = device->width();
    m->height = device->height();
    m->dpiX = device->logicalDpiX();
    m->dpiY = device->logicalDpiY();
    m->w = device->width();
    m->h = device->height();

    m->rowFont = QFont();
    m->rowFont.setPointSizeF(report.fontSize);
    m->captionFont = m->rowFont;
    m->captionFont.setBold(true);
    m->bandFont = m->rowFont;
    m->bandFont.setPointSizeF(std::max(4.0, report.fontSize * 0.9));
    m->titleFont = m->rowFont;
    m->titleFont.setPointSizeF(report.fontSize * 1.7);
    m->titleFont.setBold(true);

    const QFontMetricsF band(m->bandFont, device);
    const QFontMetricsF title(m->titleFont, device);
    const QFontMetricsF row(m->rowFont, device);
    m->bandHeight = band.height();
    m->titleHeight = title.height();
    m->rowHeight = std::ceil(row.height() * 1.55);
    m->pad = row.averageCharWidth() * 0.6;
    m->ascent = row.ascent();
    m->rowMetrics = row;
    for (int c = 32; c < 127; ++c)
        m->advance[c] = row.horizontalAdvance(QChar(c));
    // Wider than any Chinese character: a text that may not fit is shaped.
    m->wide = row.horizontalAdvance(QChar(0x56FD)) * 1.25;

    double total = 0;
    for (const ReportColumn& c : report.columns)
        total += c.width;
    double x = 0;
    m->columnLeft << x;
    for (const ReportColumn& c : report.columns) {
        x += m->w * c.width / total;
        m->columnLeft << x;
        m->align << c.alignment;
    }

    // A row holds one line with room above and below; a value that does
    // not fit its column wraps and the row grows by whole lines.
    m->lineHeight = row.height();
    m->rowRoom = m->rowHeight - m->lineHeight;
    int captionLines = 1;
    for (int c = 0; c < report.columns.size(); ++c) {
        m->captions.push_back(std::make_unique<Wrapped>(report.columns.at(c).caption, m->captionFont, device,
                                                        std::max(1.0, m->cellWidth(c))));
        if (!report.columns.at(c).caption.isEmpty() && m->cellWidth(c) > 0)
            captionLines = std::max(captionLines, int(m->captions.back()->layout.lineCount()));
    }
    m->captionHeight = m->heightOf(captionLines);

    double y = 0;
    if (hasText(report.header))
        y += m->bandHeight * 1.6;
    m->titleTop = y;
    if (!report.title.isEmpty())
        y += m->titleHeight * 1.5;
    m->captionTop = y;
    m->firstRowTop = y + m->captionHeight;
    m->footerTop = m->h - (hasText(report.footer) ? m->bandHeight : 0);
    m->room = m->footerTop - m->bandHeight * 0.8 - m->firstRowTop;
    // At least one line goes on every page, however small the page.
    m->linesPerPage = std::max(1, int((m->room - m->rowRoom) / m->lineHeight));
    return m;
}

}  // namespace

std::shared_ptr<const ReportDocument::Layout> ReportDocument::layoutFor(QPagedPaintDevice* device,
                                                                        const ReportProgress& goOn,
                                                                        QString* error) const
{
    if (!source_)
        return nullptr;
    // Only the PDF's page is kept: a printer's layout goes with the print.
    if (layout_ && (!device || layout_->fits(device)))
        return layout_;
    std::unique_ptr<QBuffer> sink;
    std::unique_ptr<QPdfWriter> page;
    if (!device) {
        sink = std::make_unique<QBuffer>();
        page = std::make_unique<QPdfWriter>(sink.get());
        page->setResolution(kPdfResolution);
        setUpPage(page.get());
        device = page.get();
    }
    std::shared_ptr<Layout> m = measure(report_, device);
    m->sink = std::move(sink);
    m->pdfPage = std::move(page);

    m->starts.push_back({kFirst, 0});
    // Every row is read once: through the page cache, not a map of the file.
    std::optional<Database::UnmappedReads> reads;
    if (!source_->select.isEmpty())
        reads.emplace(source_->db);
    Placer placer(*m);
    Teller teller(goOn);
    qint64 seen = 0;
    bool stopped = false;
    const bool read = source_->read(
        kFirst, kLast,
        [&](qint64 key, const QStringList& row) {
            placer.place(key, m->linesOf(row), 0, [&](const Piece& p, bool turn) {
                if (turn)
                    m->starts.push_back({p.key, p.firstLine});
                return true;
            });
            stopped = !teller.goOn(++seen, source_->count);
            return !stopped;
        },
        error);
    if (!read || stopped)
        return nullptr;
    if (m->pdfPage)
        layout_ = m;
    return m;
}

bool ReportDocument::layOut(QPagedPaintDevice* device, const ReportProgress& goOn, QString* error) const
{
    return layoutFor(device, goOn, error) != nullptr;
}

int ReportDocument::pageCount(QPagedPaintDevice* device) const
{
    const std::shared_ptr<const Layout> l = layoutFor(device, {}, nullptr);
    return l ? int(l->starts.size()) : 0;
}

qint64 ReportDocument::pagesFor(qint64 rows) const
{
    QBuffer sink;
    QPdfWriter page(&sink);
    page.setResolution(kPdfResolution);
    setUpPage(&page);
    const std::shared_ptr<Layout> m = measure(report_, &page);
    const qint64 perPage = std::max<qint64>(1, qint64(m->room / m->heightOf(1)));
    return std::max<qint64>(1, (rows + perPage - 1) / perPage);
}

QSizeF ReportDocument::pageSize() const
{
    const std::shared_ptr<const Layout> l = layoutFor(nullptr, {}, nullptr);
    return l ? QSizeF(l->w, l->h) : QSizeF();
}

int ReportDocument::resolution() const
{
    return kPdfResolution;
}

bool ReportDocument::paintPage(QPainter& p, int page, QString* error) const
{
    const std::shared_ptr<const Layout> l = layoutFor(nullptr, {}, error);
    return l && paintOne(p, *l, page, error);
}

bool ReportDocument::paintOne(QPainter& p, const Layout& m, int page, QString* error) const
{
    if (page < 0 || page >= int(m.starts.size()))
        return false;
    const int pages = int(m.starts.size());
    const int columns = int(report_.columns.size());
    QPaintDevice* device = m.device;
    QPen rule(Qt::black);
    rule.setWidthF(std::max(1.0, m.dpiY / 150.0));
    QPen hairline(QColor(160, 160, 160));
    hairline.setWidthF(std::max(1.0, m.dpiY / 300.0));

    // The rows of this page: from its start up to where the next begins.
    struct Placed {
        Piece piece;
        QStringList values;
    };
    QList<Placed> placed;
    Placer placer(m);
    const Layout::Start& start = m.starts.at(page);
    const qint64 last = page + 1 < pages ? m.starts.at(page + 1).key : kLast;
    if (!source_->read(
            start.key, last,
            [&](qint64 key, const QStringList& row) {
                const int from = placed.isEmpty() ? start.line : 0;
                return placer.place(key, m.linesOf(row), from, [&](const Piece& piece, bool turn) {
                    if (turn)
                        return false;
                    placed << Placed{piece, row};
                    return true;
                });
            },
            error))
        return false;

    auto band = [&](const QStringList& texts, double top) {
        p.setFont(m.bandFont);
        const QRectF r(0, top, m.w, m.bandHeight);
        const Qt::Alignment where[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int i = 0; i < 3 && i < texts.size(); ++i) {
            if (!texts.at(i).isEmpty())
                p.drawText(r, where[i] | Qt::AlignVCenter, expand(texts.at(i), report_, page + 1, pages, rowCount(), printedAt_));
        }
    };
    auto wrapped = [&](const Wrapped& w, const QFont& font, int col, double top, Qt::Alignment align,
                       int firstLine = 0, int lines = -1) {
        const double left = m.columnLeft.at(col) + m.pad;
        const double width = m.cellWidth(col);
        // The first line sits where the text of a one-line row would.
        const double lineTop = top + (m.rowHeight - QFontMetricsF(font, device).height()) / 2;
        const int end = lines < 0 ? w.layout.lineCount() : std::min(w.layout.lineCount(), firstLine + lines);
        const double shift = firstLine < w.layout.lineCount() ? w.layout.lineAt(firstLine).y() : 0;
        for (int i = firstLine; i < end; ++i) {
            QTextLine line = w.layout.lineAt(i);
            double dx = 0;
            if (align & Qt::AlignHCenter)
                dx = (width - line.naturalTextWidth()) / 2;
            else if (align & Qt::AlignRight)
                dx = width - line.naturalTextWidth();
            line.draw(&p, QPointF(left + std::max(0.0, dx), lineTop - shift));
        }
    };

    if (hasText(report_.header))
        band(report_.header, 0);
    if (!report_.title.isEmpty()) {
        p.setFont(m.titleFont);
        p.drawText(QRectF(0, m.titleTop, m.w, m.titleHeight), Qt::AlignCenter, report_.title);
    }
    for (int c = 0; c < columns; ++c)
        if (m.cellWidth(c) > 0 && !report_.columns.at(c).caption.isEmpty())
            wrapped(*m.captions.at(c), m.captionFont, c, m.captionTop, Qt::AlignHCenter);

    // The card names a row; without one, its first column does.
    int keyColumn = 0;
    for (int c = 0; c < columns; ++c)
        if (report_.columns.at(c).field == QLatin1String("卡号")) {
            keyColumn = c;
            break;
        }
    QList<double> rowTops;
    double top = m.firstRowTop;
    p.setFont(m.rowFont);
    const double baseline = (m.rowHeight - m.lineHeight) / 2 + m.ascent;
    for (const Placed& r : placed) {
        rowTops << top;
        for (int c = 0; c < columns; ++c) {
            const QString text = r.values.value(c);
            if (text.isEmpty() || m.cellWidth(c) <= 0)
                continue;
            const double one = m.oneLine(text, c);
            if (one >= 0) {
                // A row that goes on from an earlier page names its card
                // again, so that each page can be read alone.
                if (r.piece.firstLine > 0 && c != keyColumn)
                    continue;
                const Qt::Alignment a = m.align.at(c);
                const double dx = a & Qt::AlignHCenter ? (m.cellWidth(c) - one) / 2
                                  : a & Qt::AlignRight ? m.cellWidth(c) - one
                                                       : 0;
                p.drawText(QPointF(m.columnLeft.at(c) + m.pad + std::max(0.0, dx), top + baseline), text);
                continue;
            }
            const Wrapped w(text, m.rowFont, device, m.cellWidth(c));
            const bool repeat = c == keyColumn && r.piece.firstLine > 0 && w.layout.lineCount() <= r.piece.firstLine;
            wrapped(w, m.rowFont, c, top, m.align.at(c), repeat ? 0 : r.piece.firstLine, r.piece.lines);
            p.setFont(m.rowFont);
        }
        top += r.piece.height;
    }
    const double tableBottom = top;

    // Rules: a frame round the table, a heavier one under the captions,
    // hairlines between rows and columns.
    p.setPen(hairline);
    for (int i = 1; i < rowTops.size(); ++i)
        p.drawLine(QPointF(0, rowTops.at(i)), QPointF(m.w, rowTops.at(i)));
    for (int c = 1; c < columns; ++c)
        p.drawLine(QPointF(m.columnLeft.at(c), m.captionTop), QPointF(m.columnLeft.at(c), tableBottom));
    p.setPen(rule);
    p.drawRect(QRectF(0, m.captionTop, m.w, tableBottom - m.captionTop));
    p.drawLine(QPointF(0, m.firstRowTop), QPointF(m.w, m.firstRowTop));
    p.setPen(Qt::black);

    if (hasText(report_.footer))
        band(report_.footer, m.footerTop);
    return true;
}

bool ReportDocument::paint(QPagedPaintDevice* device, QString* error, const ReportProgress& goOn) const
{
    const std::shared_ptr<const Layout> m = layoutFor(device, goOn, error);
    if (!m)
        return false;
    std::optional<Database::UnmappedReads> reads;
    if (!source_->select.isEmpty())
        reads.emplace(source_->db);
    QPainter p;
    if (!p.begin(device)) {
        if (error)
            *error = QStringLiteral("无法开始输出报表");
        return false;
    }
    Teller teller(goOn);
    const int pages = int(m->starts.size());
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device->newPage()) {
            if (error)
                *error = QStringLiteral("无法开始新的一页");
            p.end();
            return false;
        }
        if (!paintOne(p, *m, page, error) || !teller.goOn(page + 1, pages)) {
            p.end();
            return false;
        }
    }
    if (!p.end()) {
        if (error)
            *error = QStringLiteral("报表输出未能完成");
        return false;
    }
    return true;
}

bool ReportDocument::renderPdf(const QString& file, QString* error, const ReportProgress& goOn) const
{
    return FileWrite::replace(
        file,
        [this, &goOn](QIODevice& out, QString* why) {
            QPdfWriter pdf(&out);
            pdf.setResolution(kPdfResolution);
            pdf.setTitle(report_.title);
            pdf.setCreator(QStringLiteral("门禁管理系统"));
            setUpPage(&pdf);
            return paint(&pdf, why, goOn);
        },
        error);
}

void ReportDocument::discardRows() const
{
    if (!source_ || source_->table.isEmpty())
        return;
    QSqlQuery clear(source_->db);
    clear.exec(QStringLiteral("DELETE FROM %1").arg(source_->table));
}
