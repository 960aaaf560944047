/*
 * Tests the GUI helpers from the outside: proportional resizing driven by each control's "Tag"
 * property, the input rules that TypedInput and InputFilters put on line edits and editable combo
 * boxes, NumberText's leading-number reading, and the date and time boxes of every tool window.
 * Laid and focusedBox build small shown dialogs, so that resize events, focus and the clipboard
 * behave as they do for an operator. The data-driven tests send the same text by keys, Ctrl+V, the
 * paste slot and input-method commits, then compare what the box kept. A refused change must leave
 * the box as it was.
 */
#include "db/NumberText.h"
#include "ui/InputFilters.h"
#include "ui/Resize.h"
#include "ui/TypedInput.h"
#include "ui/DateTimeBoxes.h"
#include "support/OperatorInput.h"
#include "support/PickerInput.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"
#include "support/ToolWindowVisits.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// A window laid out by hand, as the resizable windows are.
struct Laid {
    QDialog window;
    QPushButton* button;
    QGroupBox* frame;
    QLineEdit* inner;
    Laid()
    {
        // This is the base size keepProportional records; baseSizeIsKeptPerWindow expects exactly
        // 400x300.
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("确定"), &window);
        button->setGeometry(40, 30, 100, 24);
        frame = new QGroupBox(QStringLiteral("框"), &window);
        frame->setGeometry(200, 100, 160, 120);
        inner = new QLineEdit(frame);
        inner->setGeometry(10, 20, 80, 22);
        // A hidden window gets its resize events only when shown.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// A line edit or an editable combo box under `rule`, in a shown window,
// with the focus; the line edit that holds its text (nothing when the
// box does not take the focus).
template <typename Rule>
QLineEdit* focusedBox(QDialog& window, bool combo, Rule rule)
{
    QWidget* box = nullptr;
    QLineEdit* edit = nullptr;
    if (combo) {
        auto* c = new QComboBox(&window);
        // The rule runs before lineEdit() is read: QComboBox::lineEdit() is null for a combo that
        // is not editable, so a rule that leaves the combo non-editable returns nullptr and fails
        // the caller's QVERIFY.
        rule(c);
        box = c;
        edit = c->lineEdit();
    } else {
        edit = new QLineEdit(&window);
        rule(edit);
        box = edit;
    }
    window.show();
    // Paths such as Ctrl+V and input-method events go to QApplication::focusWidget(), so a window
    // that cannot become active yields nullptr rather than a box without focus.
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    box->setFocus();
    // Focus arrives through events, so it is polled until it lands on the box or qWaitFor's
    // timeout ends.
    return QTest::qWaitFor([box] { return QApplication::focusWidget() == box; }) ? edit : nullptr;
}

}  // namespace

class UiTest : public QObject {
    Q_OBJECT
private slots:
    void doublingWidthDoublesLeftAndWidth();
    void resizingBackRestoresLayout();
    void emptyTagGoesToCorner();
    void baseSizeIsKeptPerWindow();
    void digitsOnlyFilter();
    void leadingNumber();
    void digitsArriveByEveryPath_data();
    void digitsArriveByEveryPath();
    void editableComboTakesWhatIsTyped();
    void storedTextRefusesWhatDoesNotFit_data();
    void storedTextRefusesWhatDoesNotFit();
    void everyBoxShowsWhatItHolds_data();
    void everyBoxShowsWhatItHolds();
};

void UiTest::doublingWidthDoublesLeftAndWidth()
{
    Laid l;
    Resize::keepProportional(&l.window);
    // The Tag holds left, top, width and height as recorded at keepProportional time, each
    // followed by a blank.
    QCOMPARE(l.button->property("Tag").toString(), QStringLiteral("40 30 100 24 "));
    l.window.resize(800, 300);
    // 800/400 gives a horizontal factor of 2: left 40 becomes 80 and width 100 becomes 200. The
    // vertical factor 300/300 = 1 keeps 30 and 24.
    QCOMPARE(l.button->geometry(), QRect(80, 30, 200, 24));
    QCOMPARE(l.frame->geometry(), QRect(400, 100, 320, 120));
    // A control inside a frame scales with the window's factors too.
    QCOMPARE(l.inner->geometry(), QRect(20, 20, 160, 22));
    l.window.resize(800, 600);
    // 600/300 doubles the vertical values too: top 30 becomes 60 and height 24 becomes 48.
    QCOMPARE(l.button->geometry(), QRect(80, 60, 200, 48));
}

void UiTest::resizingBackRestoresLayout()
{
    Laid l;
    Resize::keepProportional(&l.window);
    const QRect b = l.button->geometry(), f = l.frame->geometry(), i = l.inner->geometry();
    // Odd factors, a minimised window and back: nothing accumulates.
    for (const QSize s : {QSize(417, 333), QSize(123, 77), QSize(0, 0), QSize(999, 301), QSize(400, 300)})
        l.window.resize(s);
    // The last size equals the base size, so the geometry must be exactly the recorded one. That
    // holds only if each resize scales from the Tag rather than from the current, rounded
    // geometry.
    QCOMPARE(l.button->geometry(), b);
    QCOMPARE(l.frame->geometry(), f);
    QCOMPARE(l.inner->geometry(), i);
}

void UiTest::emptyTagGoesToCorner()
{
    Laid l;
    Resize::keepProportional(&l.window);
    // With an empty Tag there is nothing to scale, and the control ends at 0,0 with no size.
    l.button->setProperty("Tag", QString());
    l.window.resize(500, 300);
    QCOMPARE(l.button->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(l.button->geometry().size(), QSize(0, 0));
}

void UiTest::baseSizeIsKeptPerWindow()
{
    Laid a, b;
    // b's base is recorded after this resize, so it is 200x100 rather than the 400x300 that Laid
    // sets.
    b.window.resize(200, 100);
    Resize::keepProportional(&a.window);
    Resize::keepProportional(&b.window);
    QCOMPARE(Resize::baseSize(&a.window), QSize(400, 300));
    QCOMPARE(Resize::baseSize(&b.window), QSize(200, 100));
    // The first window still scales against its own recorded size.
    a.window.resize(800, 300);
    // a's factor is 800/400 = 2, whatever b recorded.
    QCOMPARE(a.button->geometry(), QRect(80, 30, 200, 24));
}

void UiTest::digitsOnlyFilter()
{
    QDialog w;
    auto* box = new QLineEdit(&w);
    auto* next = new QLineEdit(&w);
    TypedInput::digitsOnly(box);
    InputFilters::enterMovesOn(box);
    InputFilters::backspaceDropped(box);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    box->setFocus();
    // Only the digits of "1a2-3 ." are kept: letters, the dash, the blank and the point are each
    // refused.
    QTest::keyClicks(box, QStringLiteral("1a2-3 ."));
    QCOMPARE(box->text(), QStringLiteral("123"));
    // backspaceDropped swallows the key, so "123" stays whole.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("123"));
    // enterMovesOn passes focus to the next line edit in tab order.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(next->hasFocus());

    auto* plain = new QLineEdit(&w);
    // A child added to an already visible parent stays hidden until shown, and a hidden box cannot
    // take focus.
    plain->show();
    TypedInput::digitsOnly(plain);
    InputFilters::enterDropped(plain);
    plain->setFocus();
    QTest::keyClicks(plain, QStringLiteral("45x"));
    QTest::keyClick(plain, Qt::Key_Backspace);
    QTest::keyClick(plain, Qt::Key_Return);
    // Without backspaceDropped, Backspace deletes: "45x" keeps "45" and then loses the 5.
    // enterDropped keeps Return from moving focus.
    QCOMPARE(plain->text(), QStringLiteral("4"));
    QVERIFY(plain->hasFocus());
}

void UiTest::leadingNumber()
{
    // Leading blanks are skipped and reading stops at the first character that is not part of a
    // number. Text with no number gives 0, and a decimal point and a minus sign are read.
    QCOMPARE(NumberText::leading(QStringLiteral(" 7")), 7.0);
    QCOMPARE(NumberText::leading(QStringLiteral("12ab")), 12.0);
    QCOMPARE(NumberText::leading(QStringLiteral("ab")), 0.0);
    QCOMPARE(NumberText::leading(QStringLiteral("  ")), 0.0);
    QCOMPARE(NumberText::leading(QStringLiteral("2.5s")), 2.5);
    QCOMPARE(NumberText::leading(QStringLiteral("-3")), -3.0);
}

void UiTest::digitsArriveByEveryPath_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    // Every box starts holding "9": a refused change leaves it as it was.
    for (const bool combo : {false, true}) {
        const char* box = combo ? "combo" : "line edit";
        // Keys are filtered one at a time, so "a1 2b3" adds 1, 2 and 3 after the 9.
        QTest::addRow("%s keys", box) << combo << "keys" << "a1 2b3" << "9123";
        // Typing has no length cap: all seven digits follow the 9.
        QTest::addRow("%s keys beyond six", box) << combo << "keys" << "1234567" << "91234567";
        QTest::addRow("%s Ctrl+V digits", box) << combo << "ctrl+v" << "12345678" << "912345678";
        // A paste is checked whole: one non-digit refuses all of it, even though the paste holds
        // eight digits.
        QTest::addRow("%s Ctrl+V with letters", box) << combo << "ctrl+v" << "ab c'12345678" << "9";
        QTest::addRow("%s Ctrl+V with a dash", box) << combo << "ctrl+v" << "0012-345678" << "9";
        // A leading blank alone is enough to refuse the paste.
        QTest::addRow("%s menu paste with a blank", box) << combo << "paste" << " 000001" << "9";
        QTest::addRow("%s menu paste", box) << combo << "paste" << "000001" << "9000001";
        // Full-width digits committed by an input method arrive as plain digits.
        QTest::addRow("%s input method", box) << combo << "im" << "\uFF11\uFF12" << "912";
        QTest::addRow("%s input method with a letter", box) << combo << "im" << "\uFF11\uFF12x 3" << "9";
    }
}

void UiTest::digitsArriveByEveryPath()
{
    QFETCH(bool, combo);
    QFETCH(QString, path);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    QDialog window;
    QLineEdit* edit = focusedBox(window, combo, [](auto* box) { TypedInput::digitsOnly(box); });
    QVERIFY(edit);
    // digitsOnly also sets the digits-only input-method hint on the widget that has the focus,
    // which is the combo itself in the combo rows.
    QVERIFY(QApplication::focusWidget()->inputMethodHints() & Qt::ImhDigitsOnly);
    // Every row starts from "9", so a refused change shows as the text staying "9".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);

    if (path == QLatin1String("keys")) {
        QTest::keyClicks(QApplication::focusWidget(), input);
    } else if (path == QLatin1String("im")) {
        // A commit string with no preedit is what an input method sends when it finishes
        // composing.
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    } else {
        QApplication::clipboard()->setText(input);
        if (path == QLatin1String("ctrl+v"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        else
            edit->paste();   // what the context menu's entry calls
    }
    QCOMPARE(edit->text(), kept);
}

void UiTest::storedTextRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("before");  // characters the box holds first
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("kept");
    for (const bool combo : {false, true}) {
        const char* box = combo ? "combo" : "line edit";
        // 5 + 250 = 255 characters is the most the box takes.
        QTest::addRow("%s paste filling it", box) << combo << "paste" << 5 << 250 << 255;
        // At 256 the whole paste is refused, not cut to fit.
        QTest::addRow("%s paste one beyond", box) << combo << "paste" << 5 << 251 << 5;
        QTest::addRow("%s 256 pasted into an empty box", box) << combo << "paste" << 0 << 256 << 0;
        QTest::addRow("%s key beyond", box) << combo << "keys" << 255 << 1 << 255;
        // 254 + 2 = 256, so the commit is refused whole and the box keeps 254.
        QTest::addRow("%s Chinese beyond", box) << combo << "im" << 254 << 2 << 254;
        // One control character is refused even though the length would fit.
        QTest::addRow("%s escape pasted", box) << combo << "paste control" << 5 << 1 << 5;
        // Each pasted character lies outside the basic plane and takes two UTF-16 units. The limit
        // counts characters, so 255 are kept although the text is 505 units long.
        QTest::addRow("%s 250 beyond the basic plane", box) << combo << "paste wide" << 5 << 250 << 255;
        QTest::addRow("%s 251 beyond the basic plane", box) << combo << "paste wide" << 5 << 251 << 5;
    }
}

void UiTest::storedTextRefusesWhatDoesNotFit()
{
    QFETCH(bool, combo);
    QFETCH(QString, path);
    QFETCH(int, before);
    QFETCH(int, added);
    QFETCH(int, kept);
    QDialog window;
    QLineEdit* edit = focusedBox(window, combo, [](auto* box) { TypedInput::storedText(box); });
    QVERIFY(edit);
    // The box is filled by a single paste first, which keys alone could not reach for the
    // 255-character row in reasonable time.
    const QString first(before, QLatin1Char('a'));
    QApplication::clipboard()->setText(first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), first);

    if (path == QLatin1String("keys")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(added, QLatin1Char('b')));
    } else if (path == QLatin1String("im")) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(added, QChar(0x95E8)));
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    } else {
        const QString one = path.endsWith(QLatin1String("control")) ? QStringLiteral("\x1B") : path.endsWith(QLatin1String("wide")) ? QStringLiteral("𠀀") : QStringLiteral("b");
        QApplication::clipboard()->setText(one.repeated(added));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    }
    // toUcs4 counts code points, matching how the limit counts the wide rows.
    QCOMPARE(edit->text().toUcs4().size(), kept);
    // What the box held first always survives, whether the addition is kept or refused.
    QVERIFY(edit->text().startsWith(first));
}

void UiTest::editableComboTakesWhatIsTyped()
{
    QDialog window;
    auto* c = new QComboBox(&window);
    c->addItems({QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("abc")});
    TypedInput::typedOnly(c);
    // With no current item the edit starts empty instead of showing "10".
    c->setCurrentIndex(-1);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    c->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), c);
    QTest::keyClicks(c, QStringLiteral("1"));
    // No completion happens: "1" is not widened to "10" or "12".
    QCOMPARE(c->currentText(), QStringLiteral("1"));
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(c->currentText(), QStringLiteral("1"));
    // Return does not insert the typed text as a new entry.
    QCOMPARE(c->count(), 3);
    QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(c, QStringLiteral("A"));
    // Ctrl+A selects everything, so "A" replaces "1". It is not matched against "abc" either.
    QCOMPARE(c->currentText(), QStringLiteral("A"));
    QVERIFY(!c->completer());
}

// Key sequences (PickerInput::operate) into every date and time box of
// every window, from Ctrl+A in the focused box: the box shows what the
// operator typed, stepped or picked, and the window reads exactly that, or
// refuses the box by its name.
void UiTest::everyBoxShowsWhatItHolds_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");   // by a date box, or an "HH:mm:ss" one
    QTest::addColumn<QString>("hhmm");    // by an "HH:mm" box; none for a date
    for (const char* row : {"2027-01-05|2027-01-05", "20270105|2027-01-05", "25|25", "203|203", "2027-1|2027-1", "2023-02-29|2023-02-29",
                            "2027/01/05x|2027-01-05", "2027-01-055|2027-01-05", "2024-02-29 ^A paste:20270105|2027-01-05",
                            "2024-02-29 ^A paste:2027/01/05|2024-02-29", "2024-02-28 up|2024-02-29", "2024-02-29 up|2024-02-29",
                            "2024-02-29 down|2024-02-28", "2024-01-31 click up|2025-01-31", "2024-02-28 wheel|2024-02-29", "2023-02-29 up|2023-02-29",
                            "2023-02-29 wheel|2023-02-29", "2023-02-29 calendar|2023-02-29", "2023-02-29 calendar:15|2023-02-15",
                            "2027-01-05 calendar:20|2027-01-20", "083015|08:30:15|08:30", "8:30:00|8:30:00|8:30", "24:00:00|24:00:00|24:00",
                            "12:60:00|12:60:00|12:60", "09:05:70|09:05:70|09:05", "08:30:15 up|08:30:16|08:31", "23:59:59 up|23:59:59|23:59",
                            "08:30:15 click wheel|09:30:15|09:30", "24:00:00 down|24:00:00|24:00", "08:30:15 button|08:30:16|08:31",
                            "24:00:00 button|24:00:00|24:00", "12:00:00 ^A paste:07:45:00|07:45:00|12:00"}) {
        // A row is script|date or HH:mm:ss text|HH:mm text. value(2) yields an empty string for
        // rows without a third part, and that empty hhmm marks a date row.
        const QStringList r = QString::fromUtf8(row).split(u'|');
        QTest::newRow(row) << r.at(0) << r.at(1) << r.value(2);
    }
}

void UiTest::everyBoxShowsWhatItHolds()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    QFETCH(QString, hhmm);
    TestHome home;
    ScriptedPrompter prompter;
    int boxes = 0;
    visitToolWindows([&](QWidget* window) {
        for (DateTimeBox* box : window->findChildren<DateTimeBox*>()) {
            const bool date = qobject_cast<DateBox*>(box);
            // Date rows skip time boxes and time rows skip date boxes.
            if (date == !hhmm.isEmpty())
                continue;
            ++boxes;
            const QString where = window->objectName() + u'.' + box->objectName();
            box->setEnabled(true);   // a box its window switches off keeps the same rule
            QVERIFY2(OperatorInput::focus(box), qPrintable(where));
            // "^A " selects the box's whole text first, so the script replaces rather than extends
            // it.
            PickerInput::operate(box, "^A " + script);
            // A five-character layout is "HH:mm", which shows the row's hhmm; every other box
            // shows the row's second part.
            const QString layout = box->layout(), expected = layout.size() == 5 ? hhmm : shown;
            QVERIFY2(box->text() == expected, qPrintable(where + u' ' + box->text()));
            // Text that is too short, such as "25", is invalid. So is text of the right length
            // that names no day or time, such as 2023-02-29 or 12:60:00.
            const bool valid = expected.size() == layout.size() && (date ? QDate::fromString(expected, layout).isValid() : QTime::fromString(expected, layout).isValid());
            const QString read = date ? static_cast<DateBox*>(box)->date().toString(layout) : static_cast<TimeBox*>(box)->time().toString(layout);
            // Any trailing colon, full-width or ASCII, is stripped, so the name matches how the
            // refusal quotes the box.
            const QString name = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name).remove(QRegularExpression("[：:]$"));
            // Cleared so that last() can only be the prompt of this refusal check.
            prompter.clear();
            // A valid text must be accepted and read back unchanged. An invalid one must be
            // refused with a prompt that names the box in corner quotes.
            QVERIFY2(DateTimeBoxes::refused(box) != valid && (valid ? read == expected : prompter.last().contains(u'“' + name + u'”')),
                     qPrintable(where + u' ' + prompter.last()));
        }
    });
    // Without this check, a run that visited no matching box would pass without testing anything.
    QVERIFY(boxes > 0);
}

QTEST_MAIN(UiTest)
#include "tst_ui.moc"
