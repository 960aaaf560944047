/*
 * Checks card-window requests and runs one controller's add, change or delete, writing the
 * database only after that controller acknowledges. Each check returns the first Refusal it meets,
 * before anything is sent. Each step first reads whether faka records the card on that address,
 * then calls addtodoor or delfromdoor. Only after that does it write faka, people or the removed
 * rows inside one Transaction. lookup and limitsAt read stored rows back into ShownLimits for the
 * window.
 */
#include "cards/CardIssuing.h"

#include "cards/CardLists.h"
#include "cards/CardRows.h"
#include "db/BoundQuery.h"
#include "db/DateText.h"
#include "db/NameKey.h"
#include "db/NumberText.h"
#include "db/Transaction.h"
#include "link/YearByte.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using Outcome = StepReport::Outcome;

// Every report starts with no doubt; only unacknowledged sets one.
StepReport report(Outcome outcome, const QString& error = QString())
{
    return StepReport{outcome, error, std::nullopt};
}

// A command the controller did not acknowledge: silent, or in doubt when
// it answered all the same.
StepReport unacknowledged(const CardResult& sent)
{
    StepReport r = report(Outcome::Silent);
    // The assignment stores the doubt and tests it at once. A controller with no answer stays
    // Silent without a doubt, while a wrong, disturbed or late echo becomes Unconfirmed and
    // carries the doubt for its message.
    if ((r.doubt = CardDoubts::of(sent)))
        r.outcome = Outcome::Unconfirmed;
    return r;
}

// Whether `sql` finds a row; nothing when faka cannot be read.
std::optional<bool> found(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (!BoundQuery::run(q, sql, values))
        return std::nullopt;
    // A query that ran but found no row gives false, not nothing; only a failed run gives nothing.
    return q.next();
}

// Another card than `card` holds this physical number (compared in its
// stored ten-digit form). A read that fails refuses the command as well:
// it is no answer either way.
std::optional<Refusal> physicalHeldByOther(QSqlDatabase db, const QString& physical, const QString& card)
{
    const std::optional<bool> held =
        found(db, QStringLiteral("SELECT 1 FROM faka WHERE 物理卡号 = ? AND 卡号 <> ? LIMIT 1"), {physical, card});
    // A failed read ends the check chain the same way a held number does.
    if (!held)
        return Refusal::Unreadable;
    return *held ? std::optional<Refusal>(Refusal::PhysicalHeldByOther) : std::nullopt;
}

// The card has no row in faka, or faka cannot be read.
std::optional<Refusal> notIssued(QSqlDatabase db, const QString& card)
{
    const std::optional<bool> any = found(db, QStringLiteral("SELECT 1 FROM faka WHERE 卡号 = ? LIMIT 1"), {card});
    if (!any)
        return Refusal::Unreadable;
    return *any ? std::nullopt : std::optional<Refusal>(Refusal::NotIssued);
}

// A time limit that touches midnight cannot be held: the controller takes a
// zero time as no limit at all.
std::optional<Refusal> checkTimes(const CardRequest& r)
{
    if (!r.timeOn)
        return std::nullopt;
    // Reversal is tested before midnight. For example, start 8:00 and end 0:00 gives
    // TimesReversed, because 0:00 sorts before 8:00.
    if (r.endTime < r.startTime)
        return Refusal::TimesReversed;
    // Only hour and minute are compared, so 0:00:30 also counts as midnight.
    auto isMidnight = [](const QTime& t) { return t.hour() == 0 && t.minute() == 0; };
    if (isMidnight(r.startTime) || isMidnight(r.endTime))
        return Refusal::TimeAtMidnight;
    return std::nullopt;
}

std::optional<Refusal> checkDates(const CardRequest& r)
{
    // With the date box off, the pickers' dates are never looked at.
    if (!r.dateOn)
        return std::nullopt;
    return CardIssuing::checkDateRange(r.startDate, r.endDate);
}

std::optional<Refusal> checkModes(const CardRequest& r)
{
    // Only a missing mode is refused; any number the window supplies passes here.
    if (!r.lock1Mode)
        return Refusal::NoLock1Mode;
    if (!r.lock2Mode)
        return Refusal::NoLock2Mode;
    return std::nullopt;
}

bool writeHolder(QSqlDatabase db, const CardRequest& r, QString* error)
{
    QSqlQuery q(db);
    // The other fields of an existing person stay as they are.
    q.prepare(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务, 身份证号) VALUES (?, ?, ?, ?, ?) "
                             "ON CONFLICT(卡号) DO UPDATE SET 姓名 = excluded.姓名, 部门 = excluded.部门, "
                             "职务 = excluded.职务, 身份证号 = excluded.身份证号"));
    q.addBindValue(r.card);
    q.addBindValue(r.holder.name);
    q.addBindValue(r.holder.department);
    q.addBindValue(r.holder.position);
    q.addBindValue(r.holder.idNumber);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    NameKey::fill(db, QStringLiteral("people"));
    return true;
}

// The controller's row and its holder, after its echo, in one transaction.
// `replace` deletes the card's old row on that controller first.
bool writeIssued(QSqlDatabase db, const CardRequest& r, int address, const QString& physical, bool replace,
                 QString* error)
{
    // Every return before commit leaves the transaction uncommitted, so no half-written pair of
    // rows is committed.
    Transaction t(db);
    if (!t.begun()) {
        *error = db.lastError().text();
        return false;
    }
    // Only a change passes replace. Its controller already has a faka row for this card, which the
    // rewritten limits supersede.
    if (replace) {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM faka WHERE 地址 = ? AND 卡号 = ?"));
        del.addBindValue(address);
        del.addBindValue(r.card);
        if (!del.exec()) {
            *error = del.lastError().text();
            return false;
        }
    }
    // Both calls fill `error` on failure, and the first failure skips the second.
    if (!CardRows::insertIssued(db, address, r.card, physical, r.limits(), error) || !writeHolder(db, r, error))
        return false;
    if (!t.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

// The card has left the controller: its issued row moves into the removed
// cards. The report when the database could not record that.
std::optional<StepReport> recordRemoval(QSqlDatabase db, int address, const QString& card, const QDate& today)
{
    QString error;
    Transaction t(db);
    if (!t.begun() || !CardRows::moveToHistory(db, address, card, today, &error) || !t.commit())
        return report(Outcome::RemovalUnrecorded, error.isEmpty() ? db.lastError().text() : error);
    return std::nullopt;
}

}  // namespace

// Each pair is copied only when its box is on; otherwise l keeps CardLimits' defaults. A missing
// lock mode goes out as 0.
CardLimits CardRequest::limits() const
{
    CardLimits l;
    if (dateOn) {
        l.startDate = startDate;
        l.endDate = endDate;
    }
    if (weekOn) {
        l.weekStart = weekStart;
        l.weekEnd = weekEnd;
    }
    if (timeOn) {
        l.startTime = startTime;
        l.endTime = endTime;
    }
    l.lock1Mode = lock1Mode.value_or(0);
    l.lock2Mode = lock2Mode.value_or(0);
    return l;
}

QString CardRequest::paddedPhysical() const
{
    // A number that cannot be padded comes back exactly as typed, so callers still have text to
    // show.
    return CardNumbers::paddedPhysical(physical).value_or(physical);
}

namespace CardIssuing {

Fetched<QStringList> cardNumbers(QSqlDatabase db)
{
    // Ordering by rowid gives the rows in insertion order.
    return BoundQuery::firstColumn(db, QStringLiteral("SELECT 卡号 FROM people ORDER BY rowid"));
}

// Format and selection checks come first. The database is read once they pass, and times, dates
// and modes follow. The first refusal ends the chain.
std::optional<Refusal> checkAdd(QSqlDatabase db, const CardRequest& r)
{
    if (r.card.isEmpty())
        return Refusal::NoCard;
    if (!CardNumbers::isCardNumber(r.card))
        return Refusal::CardNotSixDigits;
    if (r.physical.isEmpty())
        return Refusal::NoPhysical;
    if (!CardNumbers::paddedPhysical(r.physical))
        return Refusal::PhysicalNotTenDigits;
    if (r.addressListEmpty)
        return Refusal::NoControllers;
    if (r.addresses.isEmpty())
        return Refusal::NoAddressPicked;
    // The padded form is compared because stored physical numbers are ten digits: a typed 12345 is
    // looked up as 0000012345.
    if (auto held = physicalHeldByOther(db, r.paddedPhysical(), r.card))
        return held;
    if (auto t = checkTimes(r))
        return t;
    if (auto d = checkDates(r))
        return d;
    return checkModes(r);
}

std::optional<Refusal> checkChange(QSqlDatabase db, const CardRequest& r)
{
    // An empty physical number skips the lookup. A non-empty one is compared before the card
    // number's own checks run.
    if (auto held = r.physical.isEmpty() ? std::nullopt : physicalHeldByOther(db, r.paddedPhysical(), r.card))
        return held;
    if (r.card.isEmpty())
        return Refusal::NoCard;
    if (!CardNumbers::isCardNumber(r.card))
        return Refusal::CardNotSixDigits;
    if (r.physical.isEmpty())
        return Refusal::NoPhysical;
    // Unlike add, which accepts a shorter number that pads, change wants exactly ten characters as
    // typed.
    if (r.physical.size() != 10)
        return Refusal::PhysicalNotTenLong;
    if (!NumberText::allDigits(r.physical))
        return Refusal::PhysicalNotDigits;
    if (r.addresses.isEmpty())
        return Refusal::NoAddressPicked;
    if (auto t = checkTimes(r))
        return t;
    if (auto d = checkDates(r))
        return d;
    // Weekday order is checked for a change; checkAdd does not compare weekdays.
    if (r.weekOn && r.weekEnd < r.weekStart)
        return Refusal::WeekdaysReversed;
    // The card must have a faka row on some controller before any controller is asked to rewrite
    // it.
    if (auto i = checkIssued(db, r.card))
        return i;
    return checkModes(r);
}

std::optional<Refusal> check(CardCommand command, QSqlDatabase db, const CardRequest& r)
{
    // Delete breaks out of the switch and is handled after it, so every command reaches a return.
    switch (command) {
    case CardCommand::Add:
        return checkAdd(db, r);
    case CardCommand::Change:
        return checkChange(db, r);
    case CardCommand::Delete:
        break;
    }
    return checkDelete(db, r);
}

std::optional<Refusal> checkDateRange(const QDate& start, const QDate& end)
{
    // Order is tested first. Start 2024-05-01 with end 2024-04-30 gives DatesReversed without the
    // year check running.
    if (start > end)
        return Refusal::DatesReversed;
    // The controller keeps two digits of a year: a day outside its century
    // would reach it as another day, 2100 as 2000.
    if (!YearByte::holds(start) || !YearByte::holds(end))
        return Refusal::DateOutsideYears;
    return std::nullopt;
}

std::optional<Refusal> checkIssued(QSqlDatabase db, const QString& card)
{
    return notIssued(db, card);
}

std::optional<Refusal> checkDelete(QSqlDatabase db, const CardRequest& r)
{
    if (r.card.isEmpty())
        return Refusal::NoCard;
    if (r.physical.isEmpty())
        return Refusal::NoCard;
    if (r.physical.size() != 10)
        return Refusal::PhysicalNotTenLong;
    if (!NumberText::allDigits(r.physical))
        return Refusal::PhysicalNotDigits;
    if (!CardNumbers::isCardNumber(r.card))
        return Refusal::CardNotSixDigits;
    // A card with no faka row anywhere is refused before the selection is looked at.
    if (auto none = notIssued(db, r.card))
        return none;
    if (r.addresses.isEmpty())
        return Refusal::NoAddressPicked;
    return std::nullopt;
}

StepReport addOne(QSqlDatabase db, LinePort& comm, const CardRequest& r, int address,
                  const CardSendOptions& options)
{
    QString unread;
    // The read comes first, so a faka failure stops the step before any byte is sent. A card
    // already recorded on this address is not sent again.
    const std::optional<bool> held = CardRows::holds(db, address, r.card, &unread);
    if (!held)
        return report(Outcome::Unreadable, unread);
    if (*held)
        return report(Outcome::AlreadyHeld);
    const CardResult sent = addtodoor(comm, address, r.physical, r.card, r.limits(), options);
    // Refused means the command bytes could not be built, so nothing reached the controller and no
    // doubt applies.
    if (sent.outcome == CardOutcome::Refused)
        return report(Outcome::Refused);
    if (!sent.ok())
        return unacknowledged(sent);
    QString error;
    // sent.physical, the number as it went to the controller, is what faka stores.
    if (!writeIssued(db, r, address, sent.physical, false, &error))
        return report(Outcome::Unrecorded, error);
    return report(Outcome::Done);
}

StepReport changeOne(QSqlDatabase db, LinePort& comm, const CardRequest& r, int address,
                     const CardSendOptions& options, const QDate& today,
                     const std::function<bool(const CardResult&)>& offerRetry)
{
    QString unread;
    const std::optional<bool> held = CardRows::holds(db, address, r.card, &unread);
    if (!held)
        return report(Outcome::Unreadable, unread);
    if (!*held)
        return report(Outcome::NotHeld);
    // The old card comes off first. If that delete is not acknowledged, the step ends with nothing
    // sent further and faka unchanged.
    const CardResult removed = delfromdoor(comm, address, r.card, options);
    if (removed.outcome == CardOutcome::Refused)
        return report(Outcome::Refused);
    if (!removed.ok())
        return unacknowledged(removed);
    // The add is repeated only while offerRetry returns true. On success the old faka row is
    // replaced, because the controller now holds the new limits.
    for (;;) {
        const CardResult sent = addtodoor(comm, address, r.physical, r.card, r.limits(), options);
        if (sent.ok()) {
            QString error;
            if (!writeIssued(db, r, address, sent.physical, true, &error))
                return report(Outcome::Unrecorded, error);
            return report(Outcome::Done);
        }
        // A card that cannot be encoded would fail the same way again.
        if (sent.outcome == CardOutcome::Refused)
            break;
        // offerRetry receives the failed result, so the prompt can say how the add failed.
        if (!offerRetry(sent))
            break;
    }
    // Whatever the add left in the controller, the card is off that door
    // only once a second DeleteCard is acknowledged.
    if (!delfromdoor(comm, address, r.card, options).ok())
        return report(Outcome::Undetermined);
    // Only once the second delete is acknowledged does the row move to the removed cards, dated
    // today.
    if (auto unrecorded = recordRemoval(db, address, r.card, today))
        return *unrecorded;
    return report(Outcome::RemovedUnchanged);
}

StepReport deleteOne(QSqlDatabase db, LinePort& comm, const CardRequest& r, int address,
                     const CardSendOptions& options, const QDate& today)
{
    QString unread;
    const std::optional<bool> held = CardRows::holds(db, address, r.card, &unread);
    if (!held)
        return report(Outcome::Unreadable, unread);
    if (!*held)
        return report(Outcome::Passed);
    const CardResult removed = delfromdoor(comm, address, r.card, options);
    if (removed.outcome == CardOutcome::Refused)
        return report(Outcome::Refused);
    if (!removed.ok())
        return unacknowledged(removed);
    if (auto unrecorded = recordRemoval(db, address, r.card, today))
        return *unrecorded;
    return report(Outcome::Done);
}

ShownLimits shownLimits(const QSqlRecord& row, const QDate& today)
{
    ShownLimits s;
    const QVariant w1 = row.value(QStringLiteral("开始星期")), w2 = row.value(QStringLiteral("截止星期"));
    // Stored weekdays run 1 to 7, and both zero means no limit. Each shows one position lower:
    // stored 2 and 6 become positions 1 and 5, and a value outside 1 to 7 becomes -1, no choice.
    if (!w1.isNull() && !w2.isNull() && (w1.toInt() != 0 || w2.toInt() != 0)) {
        s.weekOn = true;
        s.weekStart = w1.toInt() >= 1 && w1.toInt() <= 7 ? w1.toInt() - 1 : -1;
        s.weekEnd = w2.toInt() >= 1 && w2.toInt() <= 7 ? w2.toInt() - 1 : -1;
    }
    const QTime t1 = DateText::toTime(row.value(QStringLiteral("开始时间")));
    const QTime t2 = DateText::toTime(row.value(QStringLiteral("截止时间")));
    const QTime midnight(0, 0);
    // Both times at 0:00 read as no limit, the same rule checkTimes keeps for the controller. An
    // invalid time also leaves timeOn false.
    if (t1.isValid() && t2.isValid() && (t1 != midnight || t2 != midnight)) {
        s.timeOn = true;
        s.startTime = t1;
        s.endTime = t2;
    }
    const QDate d1 = DateText::toDate(row.value(QStringLiteral("开始日期")));
    const QDate d2 = DateText::toDate(row.value(QStringLiteral("截止日期")));
    // Missing dates show as today so the pickers hold a value. dateOn follows the end date alone,
    // so a row with an end but no start shows today as its start.
    s.startDate = d1.isValid() ? d1 : today;
    s.endDate = d2.isValid() ? d2 : today;
    s.dateOn = d2.isValid();
    auto mode = [](const QVariant& v) -> std::optional<int> {
        bool ok = false;
        const int m = v.toInt(&ok);
        // A null or non-numeric value, or one outside 0 to 3, shows as no option chosen.
        if (v.isNull() || !ok || m < 0 || m > 3)
            return std::nullopt;
        return m;
    };
    s.lock1Mode = mode(row.value(QStringLiteral("ctrl_state1")));
    s.lock2Mode = mode(row.value(QStringLiteral("ctrl_state2")));
    return s;
}

Fetched<Lookup> lookup(QSqlDatabase db, const QString& card, const QDate& today)
{
    Lookup out;
    QSqlQuery q(db);
    // Only the first row by address is read, for holder, physical number and limits. The list of
    // addresses that hold the card comes from CardLists.
    if (!BoundQuery::run(q, QStringLiteral("SELECT * FROM fakapl WHERE 卡号 = ? ORDER BY 地址"), {card}))
        return Fetched<Lookup>::refused(q);
    if (q.next()) {
        out.issued = true;
        const QSqlRecord row = q.record();
        out.holder = CardHolder{row.value(QStringLiteral("姓名")).toString(), row.value(QStringLiteral("部门")).toString(),
                                row.value(QStringLiteral("职务")).toString(),
                                row.value(QStringLiteral("身份证号")).toString()};
        out.physical = row.value(QStringLiteral("物理卡号")).toString();
        out.limits = shownLimits(row, today);
        const Fetched<QList<int>> held = CardLists::holdersOf(db, card);
        if (!held.ok())
            return Fetched<Lookup>::refused(held.failure);
        out.heldAddresses = held.value;
        return Fetched<Lookup>::found(out);
    }
    // A false next() can mean no row or a failed fetch; the error check tells them apart.
    if (q.lastError().isValid())
        return Fetched<Lookup>::refused(q);
    // A card not issued may still have a holder in people. With no people row the holder stays
    // empty, and the lookup still counts as found.
    QSqlQuery p(db);
    if (!BoundQuery::run(p, QStringLiteral("SELECT 姓名, 部门, 职务, 身份证号 FROM people WHERE 卡号 = ?"), {card}))
        return Fetched<Lookup>::refused(p);
    if (p.next())
        out.holder = CardHolder{p.value(0).toString(), p.value(1).toString(), p.value(2).toString(),
                                p.value(3).toString()};
    else if (p.lastError().isValid())
        return Fetched<Lookup>::refused(p);
    return Fetched<Lookup>::found(out);
}

Fetched<std::optional<ShownLimits>> limitsAt(QSqlDatabase db, int address, const QString& card, const QDate& today)
{
    using Read = Fetched<std::optional<ShownLimits>>;
    QSqlQuery q(db);
    if (!BoundQuery::run(q, QStringLiteral("SELECT * FROM faka WHERE 地址 = ? AND 卡号 = ?"), {address, card}))
        return Read::refused(q);
    // No row with no error means this controller does not hold the card: found, but empty.
    if (!q.next())
        return q.lastError().isValid() ? Read::refused(q) : Read::found(std::nullopt);
    return Read::found(shownLimits(q.record(), today));
}

}  // namespace CardIssuing
