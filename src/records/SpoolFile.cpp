/*
 * Reads and writes a spool of collected records, one fixed-width line each: a quoted card of 10
 * characters, a date and a time between hashes, a quoted address of 6 characters, and a numeric
 * flag, ended by CRLF. line() and append() write such lines, and parse() splits spool content into
 * records and damaged lines. ImportRecords reads the spool, stores the parsed records, appends
 * damaged lines to the reject file, and only then removes the spool. It stops at the first step
 * that fails and leaves the spool where it is.
 */
#include "records/SpoolFile.h"

#include "db/DateText.h"
#include "db/FileWrite.h"
#include "db/ProgramFolder.h"

#include <QDir>
#include <QFile>


namespace SpoolFile {

namespace {

constexpr int kCardWidth = 10;
constexpr int kAddressWidth = 6;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads `width` characters of digits followed by blanks between double
// quotes at `pos`.
bool quotedField(QByteArrayView l, qsizetype& pos, int width, QByteArray* digits)
{
    // The bounds check covers both delimiters and comes before at(), so a short line fails here
    // without reading past its end.
    if (pos + width + 2 > l.size() || l.at(pos) != '"' || l.at(pos + width + 1) != '"')
        return false;
    const QByteArrayView f = l.sliced(pos + 1, width);
    qsizetype n = 0;
    while (n < f.size() && isDigit(f.at(n)))
        ++n;
    // At least one digit is needed, and only blanks may follow the digits: "12345     " yields
    // "12345", but an all-blank field or "12 3      " fails.
    if (n == 0)
        return false;
    for (qsizetype i = n; i < f.size(); ++i) {
        if (f.at(i) != ' ')
            return false;
    }
    *digits = f.first(n).toByteArray();
    pos += width + 2;
    return true;
}

bool hashField(QByteArrayView l, qsizetype& pos, int width, QByteArray* text)
{
    // The text between hashes is not checked here; parseLine checks it as a date or a time.
    if (pos + width + 2 > l.size() || l.at(pos) != '#' || l.at(pos + width + 1) != '#')
        return false;
    *text = l.sliced(pos + 1, width).toByteArray();
    pos += width + 2;
    return true;
}

bool comma(QByteArrayView l, qsizetype& pos)
{
    if (pos >= l.size() || l.at(pos) != ',')
        return false;
    ++pos;
    return true;
}

std::optional<CollectedRecord> parseLine(QByteArrayView l)
{
    qsizetype pos = 0;
    QByteArray card, day, time, address;
    // The fields must come in this fixed order, and each step moves pos past what it read.
    // Short-circuiting stops at the first mismatch.
    if (!quotedField(l, pos, kCardWidth, &card) || !comma(l, pos) || !hashField(l, pos, 10, &day) ||
        !comma(l, pos) || !hashField(l, pos, 8, &time) || !comma(l, pos) ||
        !quotedField(l, pos, kAddressWidth, &address) || !comma(l, pos))
        return std::nullopt;
    const QByteArrayView code = l.sliced(pos);
    // The flag is all that follows the last comma: one to three digits, with nothing after them.
    if (code.isEmpty() || code.size() > 3)
        return std::nullopt;
    for (char c : code) {
        if (!isDigit(c))
            return std::nullopt;
    }
    CollectedRecord r;
    r.card = QString::fromLatin1(card);
    r.date = QDate::fromString(QString::fromLatin1(day), QStringLiteral("yyyy-MM-dd"));
    r.time = QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss"));
    // An address of more than three digits becomes 256 so that the range check below rejects it.
    // "000123" is rejected this way, although its value is 123.
    r.address = address.size() <= 3 ? address.toInt() : 256;
    // With at most three digits the flag is at most 999, and anything above 255 is rejected below.
    const int flag = code.toByteArray().toInt();
    if (!r.date.isValid() || !r.time.isValid() || r.address > 255 || flag > 255)
        return std::nullopt;
    r.flag = static_cast<qint16>(flag);
    return r;
}

}  // namespace

QString path(const QString& programFolder)
{
    return QDir(programFolder).filePath(QLatin1String(ProgramFolder::kSpool));
}

QString rejectPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QLatin1String(ProgramFolder::kRejects));
}

QByteArray line(const CollectedRecord& r)
{
    QByteArray out;
    // Padding with truncation makes the field exactly kCardWidth characters: a shorter card is
    // filled with blanks and a longer one is cut.
    out += '"' + r.card.toLatin1().leftJustified(kCardWidth, ' ', true) + '"';
    out += ",#" + DateText::fromDate(r.date).toLatin1() + '#';
    out += ",#" + DateText::fromTime(r.time).toLatin1() + '#';
    out += ",\"" + QByteArray::number(r.address).leftJustified(kAddressWidth, ' ', true) + '"';
    // The CRLF ending is what parse requires before it tries to read a line as a record.
    out += ',' + QByteArray::number(r.flag) + "\r\n";
    return out;
}

Parsed parse(QByteArrayView content)
{
    Parsed p;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype lf = content.indexOf('\n', start);
        const bool ended = lf >= 0;
        const qsizetype end = ended ? lf : content.size();
        QByteArrayView l = content.sliced(start, end - start);
        // A final piece with no newline runs to the end of the content and ends the loop.
        start = ended ? lf + 1 : content.size();
        const bool crlf = ended && l.endsWith('\r');
        if (crlf)
            l.chop(1);
        // Blank lines are skipped, including a lone CRLF. An unterminated tail is never empty,
        // because the loop runs only while start < size.
        if (l.isEmpty() && ended)
            continue;
        // Only lines ended by CRLF are parsed. A line ended by a bare LF, or an unterminated tail,
        // goes to damaged unchanged.
        const auto r = crlf ? parseLine(l) : std::nullopt;
        if (r)
            p.records.append(*r);
        else
            p.damaged.append(l.toByteArray());
    }
    return p;
}

bool append(const QString& file, const QList<CollectedRecord>& records, QString* error)
{
    QByteArray bytes;
    for (const CollectedRecord& r : records)
        bytes += line(r);
    // All lines are built first and then handed to a single append call.
    return FileWrite::append(file, bytes, error);
}

ImportOutcome ImportRecords(QSqlDatabase db, const QString& programFolder)
{
    ImportOutcome o;
    QFile f(path(programFolder));
    // With no spool, the outcome is returned as constructed and nothing is read or stored.
    if (!f.exists())
        return o;
    if (!f.open(QIODevice::ReadOnly)) {
        o.status = ImportOutcome::Status::ReadFailed;
        o.error = f.errorString();
        return o;
    }
    const QByteArray content = f.readAll();
    f.close();
    const Parsed parsed = parse(content);
    // lines counts parsed records only; damaged lines are counted separately.
    o.lines = static_cast<int>(parsed.records.size());
    o.damaged = static_cast<int>(parsed.damaged.size());

    // Storing comes before removal, so the spool survives a failed store.
    o.stored = RecordImport::store(db, parsed.records);
    if (!o.stored.ok) {
        o.status = ImportOutcome::Status::StoreFailed;
        o.error = o.stored.error;
        return o;
    }
    // The damaged lines are set aside before the file goes: they are the
    // only trace of those records.
    if (!parsed.damaged.isEmpty()) {
        QByteArray bytes;
        for (const QByteArray& l : parsed.damaged)
            bytes += l + "\r\n";
        if (!FileWrite::append(rejectPath(programFolder), bytes, &o.error)) {
            o.status = ImportOutcome::Status::RejectFailed;
            return o;
        }
    }
    // Removal is the last step, so any earlier failure leaves the spool in place.
    if (!f.remove()) {
        o.status = ImportOutcome::Status::RemoveFailed;
        o.error = f.errorString();
        return o;
    }
    o.status = ImportOutcome::Status::Imported;
    return o;
}

}  // namespace SpoolFile
