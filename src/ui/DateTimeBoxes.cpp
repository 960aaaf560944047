/*
 * Provides line edits for dates and times that keep a fixed digit layout. Shape splits the layout
 * into part widths and a separator; ShapeValidator lets typing through only in that shape;
 * numbers() parses the text and asks the subclass's names() whether it is a real date or time.
 * DateBox adds a popup calendar, TimeBox up and down buttons, and both step one part with the
 * arrow keys or the wheel. DateTimeBoxes::refused checks the boxes of a scope and sends the
 * operator to the first that holds no value.
 */
#include "ui/DateTimeBoxes.h"

#include "db/Clock.h"
#include "ui/Prompter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QValidator>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The parts of a layout ("yyyy-MM-dd": 4, 2, 2) and the one character
// between them.
struct Shape {
    QList<int> widths;
    QChar separator;

    // Walks runs of equal characters: "HH:mm:ss" gives widths 2, 2, 2 and ':' as separator. Each
    // letter run adds a width; a non-letter run sets the separator, the last one winning.
    explicit Shape(const QString& layout)
    {
        for (int i = 0; i < layout.size();) {
            int n = 1;
            while (i + n < layout.size() && layout.at(i + n) == layout.at(i))
                ++n;
            if (layout.at(i).isLetter())
                widths << n;
            else
                separator = layout.at(i);
            i += n;
        }
    }
};

// Lets through what can still become a whole text of the shape, each part
// at most its width; everything else is refused whole. A digit typed on
// past a full part goes into the next part behind its separator: that is
// where the operator's digits go when they type a value without its
// separators, and it is shown as it happens.
class ShapeValidator final : public QValidator {
public:
    ShapeValidator(const QString& layout, QObject* parent) : QValidator(parent), shape_(layout) {}

    // Never answers Intermediate: a text is either rewritten and accepted, or refused whole.
    // Example with "yyyy-MM-dd": "20240" with the caret at 5 fills the year with four digits, the
    // fifth starts the month behind an inserted '-', giving "2024-0" with the caret at 6.
    State validate(QString& text, int& pos) const override
    {
        QString out;
        int at = pos;
        qsizetype part = 0;
        int run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar c = text.at(i);
            if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
                c = QChar(u'0' + (c.unicode() - 0xFF10));   // a full-width digit
            if (c == shape_.separator) {
                // A separator beyond the last part, as in "2024-01-01-", refuses the text.
                if (++part >= shape_.widths.size())
                    return Invalid;
                run = 0;
            } else if (c >= u'0' && c <= u'9') {
                if (run == shape_.widths.at(part)) {
                    if (++part >= shape_.widths.size())
                        return Invalid;
                    out += shape_.separator;
                    run = 0;
                    // Only a separator inserted before the caret moves the caret; one inserted
                    // after it leaves it in place.
                    if (i < pos)
                        ++at;
                }
                ++run;
            } else {
                return Invalid;
            }
            out += c;
        }
        text = out;
        pos = at;
        return Acceptable;
    }

private:
    Shape shape_;
};

// Its own class, so that a screen reader gets its name from the box it
// acts on, then its own words: "使用时间限制： 结束日期 日历".
class BoxButton final : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

// The name is that of the parent box, read through its own interface, with trailing colons cut,
// followed by the button's tooltip; with no box name the tooltip alone is read.
class BoxButtonReader final : public QAccessibleWidget {
public:
    explicit BoxButtonReader(QWidget* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(widget()->parentWidget());
        QString name = box ? box->text(QAccessible::Name) : QString();
        while (name.endsWith(u'：') || name.endsWith(u':'))
            name.chop(1);
        return name.isEmpty() ? widget()->toolTip() : name + u' ' + widget()->toolTip();
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
    }
};

// Matches on the class-name key, so only BoxButton gets this interface; other keys return null and
// Qt's own factories answer.
QAccessibleInterface* boxButtonReader(const QString& key, QObject* object)
{
    if (key == QLatin1String(BoxButton::staticMetaObject.className()) && object->isWidgetType())
        return new BoxButtonReader(static_cast<QWidget*>(object));
    return nullptr;
}

bool allDigits(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

DateTimeBox::DateTimeBox(const QString& layout, QWidget* parent) : QLineEdit(parent), layout_(layout)
{
    // The factory is installed once per process, when the first box is made.
    static const bool named = (QAccessible::installFactory(boxButtonReader), true);
    Q_UNUSED(named);
    setValidator(new ShapeValidator(layout, this));
    // inputRejected fires whenever ShapeValidator refuses a keystroke or paste.
    connect(this, &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
}

QToolButton* DateTimeBox::addButton(Qt::ArrowType arrow, const QString& words)
{
    // The buttons are children of the box; resizeEvent places them, and NoFocus keeps the keyboard
    // focus in the text.
    auto* button = new BoxButton(this);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setToolTip(words);
    buttons_ << button;
    return button;
}

void DateTimeBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The buttons stand one above the other at the right end.
    const int side = std::max(0, std::min(height() - 4, style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4));
    const int each = buttons_.isEmpty() ? 0 : side / int(buttons_.size()), top = (height() - side) / 2;
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        buttons_.at(i)->setGeometry(width() - side - 2, top + int(i) * each, side, each);
    // The right text margin keeps typed text from running under the buttons.
    setTextMargins(0, 0, buttons_.isEmpty() ? 0 : side, 0);
}

// Each piece must have exactly its width: "2024-2-28" fails on the month, "2024-02-30" fails only
// in names(). Empty text is one piece and fails for any layout of more than one part.
std::optional<QList<int>> DateTimeBox::numbers() const
{
    const Shape shape(layout_);
    const QStringList pieces = text().split(shape.separator);
    if (pieces.size() != shape.widths.size())
        return std::nullopt;
    QList<int> n;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).size() != shape.widths.at(i) || !allDigits(pieces.at(i)))
            return std::nullopt;
        n << pieces.at(i).toInt();
    }
    if (!names(n))
        return std::nullopt;
    return n;
}

bool DateTimeBox::holdsValue() const
{
    // Empty text counts as a value only when blankAllowed_ is set.
    return (blankAllowed_ && text().isEmpty()) || numbers().has_value();
}

QSize DateTimeBox::minimumSizeHint() const
{
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    // Wide enough for as many zeros as the layout has characters, plus the margins (the buttons'
    // margin included) and 4 pixels.
    const int text = fontMetrics().horizontalAdvance(QString(layout_.size(), u'0')) + textMargins().left() +
                     textMargins().right() + contentsMargins().left() + contentsMargins().right() + 4;
    const QSize least = QLineEdit::minimumSizeHint();
    return least.expandedTo(style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(text, least.height()), this));
}

// Each number is zero-padded to its part's width, so 7 in a two-digit part shows as "07".
void DateTimeBox::showNumbers(const QList<int>& numbers)
{
    const Shape shape(layout_);
    QStringList pieces;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        pieces << QStringLiteral("%1").arg(numbers.at(i), shape.widths.at(i), 10, QLatin1Char('0'));
    setText(pieces.join(shape.separator));
}

void DateTimeBox::step(int by)
{
    const Shape shape(layout_);
    std::optional<QList<int>> n = numbers();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    // The part under the caret is the number of separators left of it: in "2024-01-31" a caret at
    // 6 sits in the month.
    const auto part = text().left(at).count(shape.separator);
    if (n) {
        int& value = (*n)[part];
        value += by;
        // A step that goes negative, outgrows its width or names no real day is refused: stepping
        // the month of 2024-01-31 up gives February 31, which beeps and leaves the text.
        if (value < 0 || QString::number(value).size() > shape.widths.at(part) || !names(*n))
            n.reset();
    }
    if (!n || isReadOnly()) {
        QApplication::beep();
        return;
    }
    // The same part stays under the caret, so the next step steps it too.
    const int start = selectionStart(), length = int(selectedText().size()), caret = cursorPosition();
    showNumbers(*n);
    if (length > 0)
        setSelection(start, length);
    else
        setCursorPosition(caret);
}

void DateTimeBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Up and Down step only with no modifier besides the keypad one; DateBox catches Alt+Down
    // before this.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        step(key == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateTimeBox::wheelEvent(QWheelEvent* event)
{
    // One step per wheel event whatever the size of the turn; the event is accepted so no parent
    // scrolls.
    const int turn = event->angleDelta().y();
    if (turn != 0)
        step(turn > 0 ? 1 : -1);
    event->accept();
}

DateBox::DateBox(QWidget* parent) : DateTimeBox(QStringLiteral("yyyy-MM-dd"), parent)
{
    setInputMethodHints(Qt::ImhDate);
    connect(addButton(Qt::DownArrow, QStringLiteral("日历")), &QToolButton::clicked, this, &DateBox::showCalendar);
}

QDate DateBox::date() const
{
    const std::optional<QList<int>> n = numbers();
    // An invalid QDate whenever the text is not a whole, real date.
    return n ? QDate(n->at(0), n->at(1), n->at(2)) : QDate();
}

void DateBox::setDate(const QDate& date)
{
    if (date.isValid())
        showNumbers({date.year(), date.month(), date.day()});
    else
        clear();
}

// Only stored: the range is applied at the next showCalendar and does not limit what can be typed.
void DateBox::setCalendarRange(const QDate& first, const QDate& last)
{
    first_ = first;
    last_ = last;
}

QString DateBox::kindWords() const
{
    return QStringLiteral("日期");
}

bool DateBox::names(const QList<int>& n) const
{
    return QDate(n.at(0), n.at(1), n.at(2)).isValid();
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    // F4 or Alt+Down opens the calendar in place of stepping.
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        event->accept();
        return;
    }
    DateTimeBox::keyPressEvent(event);
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    // The calendar is built once, as a popup child of the box, and reused at each opening.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Only a day the operator picks is written; closing the calendar
        // (Escape, a click beside it) leaves the text as it was.
        const auto pick = [this](QDate day) {
            calendar_->close();
            setDate(day);
            setFocus(Qt::PopupFocusReason);
        };
        connect(calendar_, &QCalendarWidget::clicked, this, pick);
        connect(calendar_, &QCalendarWidget::activated, this, pick);
    }
    if (first_.isValid())
        calendar_->setDateRange(first_, last_);
    // A text that names no day opens the calendar on the month typed, if
    // that much is whole, else on today; what it shows chosen is only
    // written when the operator picks it.
    const QStringList pieces = text().split(u'-');
    // "2024-02-3" opens on February 2024; "2024-1" or "2024-13" name no whole month and fall back
    // to today.
    const QDate month = pieces.size() > 1 && pieces.at(0).size() == 4 && pieces.at(1).size() == 2
                            ? QDate(pieces.at(0).toInt(), pieces.at(1).toInt(), 1)
                            : QDate();
    const QDate shown = date().isValid() ? date() : month.isValid() ? month : Clock::today();
    calendar_->setSelectedDate(shown);
    calendar_->setCurrentPage(shown.year(), shown.month());

    const QSize size = calendar_->sizeHint();
    const QRect room = screen()->availableGeometry();
    QPoint at = mapToGlobal(QPoint(0, height()));
    // Placed under the box, or above it when it would pass the bottom of the screen.
    if (at.y() + size.height() > room.bottom())
        at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    // The left edge is clamped so the calendar's right edge stays on screen, but never left of the
    // screen's left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    calendar_->setGeometry(QRect(at, size));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

TimeBox::TimeBox(const QString& layout, QWidget* parent) : DateTimeBox(layout, parent)
{
    // Only these two layouts are meant; the third part, if any, is seconds.
    Q_ASSERT(layout == QLatin1String("HH:mm") || layout == QLatin1String("HH:mm:ss"));
    setInputMethodHints(Qt::ImhTime);
    for (const int by : {1, -1}) {
        QToolButton* b = addButton(by > 0 ? Qt::UpArrow : Qt::DownArrow, by > 0 ? QStringLiteral("增加") : QStringLiteral("减少"));
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, by] { step(by); });
    }
}

QTime TimeBox::time() const
{
    const std::optional<QList<int>> n = numbers();
    // value(2) gives 0 seconds for an "HH:mm" layout.
    return n ? QTime(n->at(0), n->at(1), n->value(2)) : QTime();
}

void TimeBox::setTime(const QTime& time)
{
    if (!time.isValid()) {
        clear();
        return;
    }
    QList<int> n{time.hour(), time.minute()};
    // Seconds are shown only when the layout has a third part.
    if (Shape(layout()).widths.size() > 2)
        n << time.second();
    showNumbers(n);
}

QString TimeBox::kindWords() const
{
    return QStringLiteral("时间");
}

bool TimeBox::names(const QList<int>& n) const
{
    return QTime(n.at(0), n.at(1), n.value(2)).isValid();
}

namespace DateTimeBoxes {

DateBox* date(QWidget* parent)
{
    return new DateBox(parent);
}

TimeBox* time(QWidget* parent, const QString& layout)
{
    return new TimeBox(layout, parent);
}

bool refused(QWidget* scope)
{
    // The scope itself is checked first when it is a box, then its children.
    QList<DateTimeBox*> boxes = scope->findChildren<DateTimeBox*>();
    if (auto* self = qobject_cast<DateTimeBox*>(scope))
        boxes.prepend(self);
    for (DateTimeBox* box : boxes) {
        if (box->holdsValue())
            continue;
        // The name a screen reader reads: its own, else its label's.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        QString name = reader ? reader->text(QAccessible::Name) : box->accessibleName();
        while (name.endsWith(u'：') || name.endsWith(u':'))
            name.chop(1);
        // Only the first box without a value is reported, named without trailing colons, together
        // with its kind; true then stops the caller's save.
        Prompt::exclaim(scope->window(), QStringLiteral("“%1”里的%2不存在，请重新输入！").arg(name, box->kindWords()));
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();   // what the operator types next replaces it
        return true;
    }
    return false;
}

}  // namespace DateTimeBoxes

#include "DateTimeBoxes.moc"
