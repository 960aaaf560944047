/*
 * Reads and writes the people table for the personnel dialog and its printout. find and isIssued
 * return a Fetched value that keeps not-found apart from a database error; add, change and remove
 * return a Result whose outcome names a refusal or a failure. Rows move between the table and a
 * Person through the PersonFields list, so a field added there reaches each query built from it.
 * remove checks the faka table first, then copies the row with today's date into dpeople and
 * deletes it within one transaction. The grid's query and the printout share filterClause, so both
 * list the same people.
 */
#include "people/Personnel.h"

#include "db/NameKey.h"
#include "db/BoundQuery.h"
#include "db/Clock.h"
#include "db/DateText.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

// The grid's columns and captions, in the grid's order.
const char* kGrid[][2] = {
    {"卡号", "卡号"},         {"姓名", "业主姓名"},     {"rmno", "房号"},       {"sex", "性别"},
    {"birthday", "出生年月"}, {"nation", "民族"},       {"marriage", "婚姻状况"}, {"tel", "联系电话"},
    {"职务", "职务"},         {"hukou", "户口所在地"},  {"company", "工作单位"}, {"fcz", "房产证号"},
    {"身份证号", "身份证号"}, {"spouse", "配偶姓名"},   {"shukou", "配偶户口"}, {"scompany", "配偶工作单位"},
    {"child1", "小孩姓名"},   {"child2", "小孩姓名"},   {"child3", "小孩姓名"}, {"部门", "大厦"},
};

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

Personnel::Result failure(const QString& error)
{
    return {Personnel::Outcome::Failed, error};
}

QString column(const PersonField& f)
{
    return QString::fromUtf8(f.column);
}

bool isPhoto(const PersonField& f)
{
    return f.kind == PersonField::Kind::Photo;
}

// The filter's WHERE and ORDER BY, with their values.
QString filterClause(const Personnel::Filter& f, QVariantList& values)
{
    // No range means no clause and no values: every person, in the table's own order.
    if (!f.range)
        return QString();
    // Values are appended in placeholder order, first then last, so a first card above the last
    // selects nobody. Equal integer values, such as 000007 and 7, are then ordered by the second
    // key, as text.
    values << f.first.trimmed() << f.last.trimmed();
    // Card numbers compare as text, so "12" lies between "100000" and
    // "200000"; the listing goes by their value.
    // "+" walks the index of that order, testing each row, rather than
    // gathering a range of maybe every person and sorting it.
    return QStringLiteral(" WHERE +卡号 BETWEEN ? AND ? ORDER BY CAST(卡号 AS INTEGER), 卡号");
}

}  // namespace

namespace Personnel {

// Not found is a success with an empty optional; a found row is mapped field by field by column
// name from the SELECT * result.
Fetched<std::optional<Person>> find(QSqlDatabase db, const QString& cardNo)
{
    using Read = Fetched<std::optional<Person>>;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM people WHERE 卡号 = ?")))
        return Read::refused(q);
    q.addBindValue(cardNo);
    if (!q.exec())
        return Read::refused(q);
    // next() also returns false on a read error, so lastError tells the two cases apart.
    if (!q.next())
        return q.lastError().isValid() ? Read::refused(q) : Read::found(std::nullopt);
    Person p;
    for (const PersonField& f : PersonFields::all())
        PersonFields::setValue(p, f, q.value(column(f)));
    return Read::found(p);
}

Fetched<bool> isIssued(QSqlDatabase db, const QString& cardNo)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM faka WHERE 卡号 = ? LIMIT 1")))
        return Fetched<bool>::refused(q);
    q.addBindValue(cardNo);
    if (!q.exec())
        return Fetched<bool>::refused(q);
    // Any row in faka means the card is issued.
    const bool issued = q.next();
    return q.lastError().isValid() ? Fetched<bool>::refused(q) : Fetched<bool>::found(issued);
}

Result add(QSqlDatabase db, const Person& person)
{
    // The card number is taken as given, untrimmed.
    if (person.cardNo.isEmpty())
        return {Outcome::EmptyCardNo, {}};
    // The existence check comes before the insert, so a duplicate is reported as CardExists rather
    // than as a database error.
    const Fetched<std::optional<Person>> held = find(db, person.cardNo);
    if (!held.ok())
        return failure(held.failure);
    if (held.value)
        return {Outcome::CardExists, {}};
    QStringList columns;
    QVariantList values;
    for (const PersonField& f : PersonFields::all()) {
        // A person added without a picture has none, not an empty name.
        if (isPhoto(f) && person.photo.isEmpty())
            continue;
        columns << column(f);
        values << PersonFields::value(person, f);
    }
    QSqlQuery q(db);
    // Column names and placeholders come from the same list, so their counts match; three columns
    // give VALUES (?,?,?).
    q.prepare(QStringLiteral("INSERT INTO people (%1) VALUES (%2)")
                  .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return failure(q.lastError().text());
    // Runs only after a successful insert.
    NameKey::fill(db, QStringLiteral("people"));
    return {};
}

Result change(QSqlDatabase db, const Person& person)
{
    QStringList sets;
    QVariantList values;
    for (const PersonField& f : PersonFields::all()) {
        // The card number is the key, and no new picture keeps the old one.
        if (f.text == &Person::cardNo || (isPhoto(f) && person.photo.isEmpty()))
            continue;
        sets << column(f) + QStringLiteral(" = ?");
        values << PersonFields::value(person, f);
    }
    // The card number is bound last, for the WHERE placeholder after all the SET values.
    values << person.cardNo;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE people SET %1 WHERE 卡号 = ?").arg(sets.join(QStringLiteral(", "))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return failure(q.lastError().text());
    // No changed row means no person holds that card.
    if (q.numRowsAffected() == 0)
        return {Outcome::CardMissing, {}};
    NameKey::fill(db, QStringLiteral("people"));
    return {};
}

Result remove(QSqlDatabase db, const QString& cardNo)
{
    // A card that may be issued is never taken for one that is not.
    const Fetched<bool> issued = isIssued(db, cardNo);
    if (!issued.ok())
        return failure(issued.failure);
    if (issued.value)
        return {Outcome::CardIssued, {}};
    const Fetched<std::optional<Person>> held = find(db, cardNo);
    if (!held.ok())
        return failure(held.failure);
    // Checked before the transaction, so a missing card never opens one.
    if (!held.value)
        return {Outcome::CardMissing, {}};

    const QString list = PersonFields::columns(true).join(QLatin1Char(','));

    // The copy and the delete are committed together; an early return leaves commit uncalled.
    Transaction tx(db);
    if (!tx.begun())
        return failure(db.lastError().text());
    QSqlQuery copy(db);
    // One column list names the columns of both tables, with the day of deletion added in 日期.
    copy.prepare(QStringLiteral("INSERT INTO dpeople (%1, 日期) SELECT %1, ? FROM people WHERE 卡号 = ?").arg(list));
    copy.addBindValue(DateText::fromDate(Clock::today()));
    copy.addBindValue(cardNo);
    if (!copy.exec())
        return failure(copy.lastError().text());
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM people WHERE 卡号 = ?"));
    drop.addBindValue(cardNo);
    if (!drop.exec())
        return failure(drop.lastError().text());
    if (!tx.commit())
        return failure(db.lastError().text());
    return {};
}

QStringList gridFields()
{
    QStringList out;
    for (const auto& c : kGrid)
        out << u(c[0]);
    return out;
}

QStringList gridCaptions()
{
    QStringList out;
    for (const auto& c : kGrid)
        out << u(c[1]);
    return out;
}

QSqlQuery gridQuery(QSqlDatabase db, const Filter& filter)
{
    QVariantList values;
    const QString clause = filterClause(filter, values);
    QSqlQuery q(db);
    // Scrollable, so the grid's model can move to any row.
    q.setForwardOnly(false);
    q.prepare(QStringLiteral("SELECT %1 FROM people%2").arg(gridFields().join(QLatin1Char(',')), clause));
    for (const QVariant& v : values)
        q.addBindValue(v);
    // Errors are left in the query for the caller; reloadGrid reads them back from the model.
    q.exec();
    return q;
}

ReportStaging report(QSqlDatabase db)
{
    return ReportStaging(db, QStringLiteral("peoplept"), QStringLiteral("pl.rpt"));
}

ReportSource printed(const Filter& filter)
{
    ReportSource s;
    // Printing selects every column, with the grid's filter and order.
    s.select = QStringLiteral("SELECT * FROM people") + filterClause(filter, s.values);
    return s;
}

ReportOutcome stageReport(QSqlDatabase db, const Filter& filter)
{
    return report(db).stage(printed(filter));
}

QSqlQuery cardNumberQuery(QSqlDatabase db)
{
    QSqlQuery q(db);
    // DISTINCT lists each card number once.
    q.exec(QStringLiteral("SELECT DISTINCT 卡号 FROM people"));
    return q;
}

Fetched<QStringList> departmentNames(QSqlDatabase db)
{
    // Ordered by rowid, not by name.
    return BoundQuery::firstColumn(db, QStringLiteral("SELECT 部门 FROM department ORDER BY rowid"));
}

}  // namespace Personnel
