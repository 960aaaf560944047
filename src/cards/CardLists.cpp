/*
 * Reads the card tables for the card-list windows and carries out the two write steps that follow
 * a controller's echo. The helpers in the anonymous namespace prepare and execute one bound query
 * each, turn a stored row into a FakaRow, and collect card numbers or source cards. The public
 * functions mostly just choose the SQL and the bound values. Reads keep a failing query apart from
 * an empty result, through Fetched::refused or an empty optional. removeCard and extendCard check
 * or send first, and touch the database only once the controller has acknowledged, with every
 * write inside one Transaction.
 */
#include "cards/CardLists.h"

#include "cards/CardRows.h"
#include "db/BoundQuery.h"
#include "db/DateText.h"
#include "db/NumberText.h"
#include "db/Transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Values are bound by position in list order, so they must match the question marks of sql one for
// one. When prepare fails, exec is never tried and ok reports false. The query is returned either
// way, so callers can read lastError from it. Forward-only suits the single pass every caller
// makes.
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& values, bool* ok = nullptr)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool done = q.prepare(sql);
    if (done) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        done = q.exec();
    }
    if (ok)
        *ok = done;
    return q;
}

// A value of only spaces counts as blank, the same as SQL Null.
bool blank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// A stored date or time that is there but does not read is a damaged row,
// never the same as no limit.
bool readDate(const QVariant& v, QDate* out)
{
    // A blank column returns true and leaves *out untouched, so the caller's default, an invalid
    // QDate, stands for no limit.
    if (blank(v))
        return true;
    *out = DateText::toDate(v);
    return out->isValid();
}

// Same rule as readDate, for times: blank keeps the invalid QTime, and text that does not read
// fails.
bool readTime(const QVariant& v, QTime* out)
{
    if (blank(v))
        return true;
    *out = DateText::toTime(v);
    return out->isValid();
}

// Example: " 5 " reads as 5, while "5a" fails and makes rowOf reject the row. A blank column
// returns true with *out left empty, so the caller can tell a missing value from 0.
bool readWhole(const QVariant& v, std::optional<int>* out)
{
    if (blank(v))
        return true;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

// Returns nothing when the address column is not a whole number, or when any limit or mode column
// holds text that does not read; blank columns are accepted. The checks run in the order written
// and stop at the first failure.
std::optional<FakaRow> rowOf(const QSqlRecord& r)
{
    FakaRow row;
    bool ok = false;
    row.address = r.value(QStringLiteral("地址")).toInt(&ok);
    if (!ok)
        return std::nullopt;
    row.card = r.value(QStringLiteral("卡号")).toString().trimmed();
    row.physical = r.value(QStringLiteral("物理卡号")).toString().trimmed();
    std::optional<int> w1, w2;
    if (!readDate(r.value(QStringLiteral("开始日期")), &row.limits.startDate)
        || !readDate(r.value(QStringLiteral("截止日期")), &row.limits.endDate)
        || !readTime(r.value(QStringLiteral("开始时间")), &row.limits.startTime)
        || !readTime(r.value(QStringLiteral("截止时间")), &row.limits.endTime)
        || !readWhole(r.value(QStringLiteral("开始星期")), &w1) || !readWhole(r.value(QStringLiteral("截止星期")), &w2)
        || !readWhole(r.value(QStringLiteral("ctrl_state1")), &row.mode1)
        || !readWhole(r.value(QStringLiteral("ctrl_state2")), &row.mode2))
        return std::nullopt;
    // weekStored needs both weekday columns. A start of 3 with a blank end gives weekStored false,
    // weekStart 3 and weekEnd 0.
    row.weekStored = w1.has_value() && w2.has_value();
    row.limits.weekStart = w1.value_or(0);
    row.limits.weekEnd = w2.value_or(0);
    // The lock modes in limits fall back to 0, while mode1 and mode2 keep whether a value was
    // stored at all.
    row.limits.lock1Mode = row.mode1.value_or(0);
    row.limits.lock2Mode = row.mode2.value_or(0);
    return row;
}

// Only the first result row is read. It is returned as found even when rowOf rejects it, in which
// case it carries no row.
Fetched<std::optional<FakaRow>> firstFakaRow(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, values, &ok);
    if (ok && q.next())
        return Fetched<std::optional<FakaRow>>::found(rowOf(q.record()));
    // With no row, a valid lastError means the fetch itself failed. Only a clean end of results is
    // reported as found with nothing.
    return !ok || q.lastError().isValid() ? Fetched<std::optional<FakaRow>>::refused(q)
                                          : Fetched<std::optional<FakaRow>>::found(std::nullopt);
}

// Takes the card from column 0 and the physical number from column 1 of each row, both trimmed.
// The result is nothing only when the query fails, and an empty list when it returns no rows.
std::optional<QList<SourceCard>> sources(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, values, &ok);
    if (!ok)
        return std::nullopt;
    QList<SourceCard> out;
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return out;
}

std::optional<QStringList> cardNumbers(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery q = run(db, sql, values, &ok);
    if (!ok)
        return std::nullopt;
    QStringList out;
    while (q.next()) {
        const QString card = q.value(0).toString().trimmed();
        // Empty numbers are skipped and repeats are dropped after trimming, which DISTINCT in SQL
        // cannot catch: "123456" and "123456 " give one entry.
        if (!card.isEmpty() && !out.contains(card))
            out << card;
    }
    return out;
}

}  // namespace

namespace CardLists {

PairOutcome pairOutcome(CardLineResult r)
{
    switch (r) {
    case CardLineResult::Acknowledged: return PairOutcome::Done;
    case CardLineResult::Refused: return PairOutcome::Refused;
    case CardLineResult::PortNotOpen: return PairOutcome::PortNotOpen;
    case CardLineResult::NoAnswer: return PairOutcome::NoAnswer;
    case CardLineResult::WrongAnswer: return PairOutcome::WrongAnswer;
    case CardLineResult::LateAnswer: return PairOutcome::LateAnswer;
    case CardLineResult::Disturbed: return PairOutcome::Disturbed;
    case CardLineResult::NotSent: return PairOutcome::NotSent;
    }
    // Reached only for a value outside the listed enumerators, which is treated as no answer.
    return PairOutcome::NoAnswer;
}

std::optional<CardDoubt> doubtOf(PairOutcome outcome)
{
    // Only these three outcomes map to a doubt; every other outcome, NoAnswer included, gives
    // nothing.
    if (outcome == PairOutcome::WrongAnswer)
        return CardDoubt::WrongAddress;
    if (outcome == PairOutcome::LateAnswer)
        return CardDoubt::Late;
    if (outcome == PairOutcome::Disturbed)
        return CardDoubt::Disturbed;
    return std::nullopt;
}

std::optional<int> parseAddress(const QString& text)
{
    return NumberText::address(text);
}

Fetched<QStringList> peopleDepartments(QSqlDatabase db)
{
    return BoundQuery::distinctColumn(db, QStringLiteral("SELECT DISTINCT 部门 FROM people ORDER BY 部门"));
}

Fetched<QStringList> holderDepartments(QSqlDatabase db)
{
    return BoundQuery::distinctColumn(db, QStringLiteral("SELECT DISTINCT 部门 FROM fakapl ORDER BY 部门"));
}

Fetched<QStringList> issuedCards(QSqlDatabase db)
{
    return BoundQuery::distinctColumn(db, QStringLiteral("SELECT DISTINCT 卡号 FROM faka ORDER BY 卡号"));
}

Fetched<QStringList> issuedAddresses(QSqlDatabase db)
{
    return BoundQuery::distinctColumn(db, QStringLiteral("SELECT DISTINCT 地址 FROM faka ORDER BY 地址"));
}

Fetched<QList<int>> holdersOf(QSqlDatabase db, const QString& card)
{
    QList<int> out;
    bool ok = false;
    // The join with doors leaves out any faka address that has no doors row.
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT DISTINCT d.地址 FROM faka f JOIN doors d ON f.地址 = d.地址 "
                                     "WHERE f.卡号 = ? ORDER BY d.地址"),
                      {card.trimmed()}, &ok);
    // The loop ends at the last row. A fetch error there turns the whole answer into refused
    // rather than a partial list.
    while (ok && q.next())
        out.append(q.value(0).toInt());
    return !ok || q.lastError().isValid() ? Fetched<QList<int>>::refused(q) : Fetched<QList<int>>::found(out);
}

std::optional<QList<StoredCard>> storedCards(QSqlDatabase db, int address)
{
    bool ok = false;
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM faka WHERE 地址 = ? ORDER BY 卡号"), {address}, &ok);
    if (!ok)
        return std::nullopt;
    QList<StoredCard> out;
    // One unreadable row does not fail the list: it keeps its trimmed card number with an empty
    // row. Only a failing query gives nothing.
    while (q.next())
        out.append({q.value(QStringLiteral("卡号")).toString().trimmed(), rowOf(q.record())});
    return out;
}

Fetched<std::optional<FakaRow>> fakaRow(QSqlDatabase db, int address, const QString& card)
{
    // Both keys are bound, and at most the first matching row is returned.
    return firstFakaRow(db, QStringLiteral("SELECT * FROM faka WHERE 地址 = ? AND 卡号 = ?"), {address, card.trimmed()});
}

Fetched<std::optional<FakaRow>> firstRowOf(QSqlDatabase db, const QString& card)
{
    // Reads fakapl rather than faka, and takes the row with the lowest address.
    return firstFakaRow(db, QStringLiteral("SELECT * FROM fakapl WHERE 卡号 = ? ORDER BY 地址 LIMIT 1"), {card.trimmed()});
}

std::optional<bool> isIssued(QSqlDatabase db, int address, const QString& card)
{
    return CardRows::holds(db, address, card.trimmed());
}

Fetched<bool> personExists(QSqlDatabase db, const QString& card)
{
    bool ok = false;
    QSqlQuery q = run(db, QStringLiteral("SELECT 1 FROM people WHERE 卡号 = ?"), {card.trimmed()}, &ok);
    // found is true only when a row came back. A fetch that fails after exec is still reported as
    // refused through lastError.
    const bool found = ok && q.next();
    return !ok || q.lastError().isValid() ? Fetched<bool>::refused(q) : Fetched<bool>::found(found);
}

std::optional<QStringList> cardsOn(QSqlDatabase db, int address)
{
    return cardNumbers(db, QStringLiteral("SELECT DISTINCT 卡号 FROM faka WHERE 地址 = ? ORDER BY 卡号"), {address});
}

std::optional<QStringList> cardsOfDepartment(QSqlDatabase db, const QString& department)
{
    return cardNumbers(db, QStringLiteral("SELECT DISTINCT 卡号 FROM fakapl WHERE 部门 = ? ORDER BY 卡号"),
                       {department.trimmed()});
}

std::optional<QList<SourceCard>> sourceCard(QSqlDatabase db, const QString& card)
{
    // ORDER BY with LIMIT 1 gives at most one entry, taken from the card's lowest controller. A
    // card that is not issued gives an empty list, not nothing.
    return sources(db, QStringLiteral("SELECT 卡号, 物理卡号 FROM faka WHERE 卡号 = ? ORDER BY 地址 LIMIT 1"),
                   {card.trimmed()});
}

std::optional<QList<SourceCard>> sourcesOn(QSqlDatabase db, int address)
{
    return sources(db, QStringLiteral("SELECT 卡号, 物理卡号 FROM faka WHERE 地址 = ? ORDER BY 卡号"), {address});
}

std::optional<QList<SourceCard>> sourcesOfDepartment(QSqlDatabase db, const QString& department)
{
    // A card comes once, with the row of its lowest controller (SQLite
    // takes the other columns from the row that MIN() picked).
    return sources(db,
                   QStringLiteral("SELECT 卡号, 物理卡号, MIN(地址) FROM fakapl WHERE 部门 = ? GROUP BY 卡号 ORDER BY 卡号"),
                   {department.trimmed()});
}

PairOutcome removeCard(LinePort& port, const LineParams& params, QSqlDatabase db, int address,
                       const QString& card, const QDate& today)
{
    const QString kh = card.trimmed();
    // The issued check comes before any send. An unreadable faka returns ReadFailed and a card not
    // listed there returns NotHeld, both without touching the line.
    const std::optional<bool> issued = isIssued(db, address, kh);
    if (!issued)
        return PairOutcome::ReadFailed;
    if (!*issued)
        return PairOutcome::NotHeld;
    const CardLineResult sent = CardListLine::remove(port, params, address, kh);
    // Any outcome but Acknowledged returns at once, mapped through pairOutcome, and the database
    // is not written.
    if (sent != CardLineResult::Acknowledged)
        return pairOutcome(sent);

    Transaction t(db);
    // The history move happens only after the echo, inside one Transaction. A failed begin, move
    // or commit all give DatabaseFailed.
    if (!t.begun() || !CardRows::moveToHistory(db, address, kh, today) || !t.commit())
        return PairOutcome::DatabaseFailed;
    return PairOutcome::Done;
}

PairOutcome extendCard(LinePort& port, const LineParams& params, QSqlDatabase db, int address,
                       QString& physical, const QString& card, const ExtensionLimits& run_)
{
    const QString kh = card.trimmed();
    CardLimits sent = run_.limits;
    // Limits that are switched off are cleared in the copy that is sent, so the controller gets an
    // invalid date or time and weekdays 0 for them. The lock modes always go as given.
    if (!run_.dateOn)
        sent.startDate = sent.endDate = QDate();
    if (!run_.weekOn)
        sent.weekStart = sent.weekEnd = 0;
    if (!run_.timeOn)
        sent.startTime = sent.endTime = QTime();
    const CardLineResult r = CardListLine::add(port, params, address, physical, kh, sent, CardPacing::AroundSend);
    if (r != CardLineResult::Acknowledged)
        return pairOutcome(r);

    Transaction t(db);
    if (!t.begun())
        return PairOutcome::DatabaseFailed;
    bool ok = false;
    // The insert always stores the address, the card, the physical number as it stands after the
    // send, and both lock modes. Each enabled limit is then written by its own UPDATE, so a limit
    // that is switched off stays Null.
    run(db,
        QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号, ctrl_state1, ctrl_state2) VALUES (?, ?, ?, ?, ?)"),
        {address, kh, physical, sent.lock1Mode, sent.lock2Mode}, &ok);
    // Each UPDATE runs only while ok is still true, so the first failing statement skips the rest.
    if (ok && run_.dateOn)
        run(db, QStringLiteral("UPDATE faka SET 开始日期 = ?, 截止日期 = ? WHERE 卡号 = ? AND 地址 = ?"),
            {DateText::bindDate(sent.startDate), DateText::bindDate(sent.endDate), kh, address}, &ok);
    if (ok && run_.weekOn)
        run(db, QStringLiteral("UPDATE faka SET 开始星期 = ?, 截止星期 = ? WHERE 卡号 = ? AND 地址 = ?"),
            {sent.weekStart, sent.weekEnd, kh, address}, &ok);
    if (ok && run_.timeOn)
        run(db, QStringLiteral("UPDATE faka SET 开始时间 = ?, 截止时间 = ? WHERE 卡号 = ? AND 地址 = ?"),
            {DateText::bindTime(sent.startTime), DateText::bindTime(sent.endTime), kh, address}, &ok);
    // A failed statement returns before commit is called, and a commit that fails gives the same
    // DatabaseFailed.
    if (!ok || !t.commit())
        return PairOutcome::DatabaseFailed;
    return PairOutcome::Done;
}

}  // namespace CardLists
