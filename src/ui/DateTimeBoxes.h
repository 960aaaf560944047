#pragma once
#include <QDate>
#include <QLineEdit>
#include <QTime>

#include <optional>

class QCalendarWidget;
class QToolButton;

// The date and time boxes of every window. A box's text is its value: it
// shows what the operator typed, pasted, stepped or picked, character for
// character, and what the window reads is that whole text read in the
// box's layout ("yyyy-MM-dd", "HH:mm" or "HH:mm:ss"), or no value at all.
// Nothing pads, clamps, moves on to the next part or falls back to a value
// from before: "25-12-31", "2023-02-29", "24:00" and "12:60" name nothing,
// and the window's check before it sends or stores refuses such a box by
// its name:
//
//   DTP1 = DateTimeBoxes::date(Frame1);
//   ...
//   if (DateTimeBoxes::refused(Frame1))   // the operator has been told
//       return;
//
// Keys and pastes that do not fit the layout's shape (a letter, a fifth
// year digit, a slash) are refused whole with a bell. A separator typed
// where the layout has one is that separator; digits typed on past a full
// part go into the next one behind its separator, so "20270105" and
// "2027-01-05" both read 2027-01-05. Up, Down, the wheel and a time box's
// arrow buttons step the part under the caret of a whole value and show
// the step; on a text that names nothing they only ring. A date box's
// calendar (its button, F4 or Alt+Down) writes only the day the operator
// picks.
class DateTimeBox : public QLineEdit {
    Q_OBJECT
public:
    // Whether the text names a value, or is the blank the box allows.
    bool holdsValue() const;
    // Words for the refusal: "日期" or "时间".
    virtual QString kindWords() const = 0;
    QString layout() const { return layout_; }
    // Never narrower than a whole value beside the box's button.
    QSize minimumSizeHint() const override;

protected:
    DateTimeBox(const QString& layout, QWidget* parent);

    // The numbers of the parts of a whole text; nothing when a part is
    // not typed to its width or the numbers name no value.
    std::optional<QList<int>> numbers() const;
    void showNumbers(const QList<int>& numbers);
    void allowBlank() { blankAllowed_ = true; }
    virtual bool names(const QList<int>& numbers) const = 0;

    // A button at the box's right end, named after the box and `words`.
    QToolButton* addButton(Qt::ArrowType arrow, const QString& words);
    void step(int by);

    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString layout_;
    QList<QToolButton*> buttons_;
    bool blankAllowed_ = false;
};

class DateBox final : public DateTimeBox {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent);

    // The day the text names; a null date when it names none.
    QDate date() const;
    // The program's own value, written as text; a null date empties it.
    void setDate(const QDate& date);
    // An empty box then means "no date" and passes the window's check.
    using DateTimeBox::allowBlank;
    // The calendar offers only these days; what is typed is not bound.
    void setCalendarRange(const QDate& first, const QDate& last);
    QString kindWords() const override;

protected:
    bool names(const QList<int>& numbers) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showCalendar();

    QCalendarWidget* calendar_ = nullptr;
    QDate first_, last_;
};

class TimeBox final : public DateTimeBox {
    Q_OBJECT
public:
    // `layout` is "HH:mm" or "HH:mm:ss".
    TimeBox(const QString& layout, QWidget* parent);

    // The time of day the text names; a null time when it names none.
    QTime time() const;
    void setTime(const QTime& time);
    QString kindWords() const override;

protected:
    bool names(const QList<int>& numbers) const override;
};

namespace DateTimeBoxes {

// A "yyyy-MM-dd" box with its calendar.
DateBox* date(QWidget* parent);
// A time box in `layout`, "HH:mm" or "HH:mm:ss".
TimeBox* time(QWidget* parent, const QString& layout);

// True when a box in `scope` (or `scope` itself) names no day or time of
// day: the operator is told which one, by its name, and it gets the focus.
// A window calls it before it sends or stores.
bool refused(QWidget* scope);

}  // namespace DateTimeBoxes
