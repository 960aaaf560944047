#pragma once
// What an operator does to the focused date or time box, a step per word
// of a script: text typed as keys, "^A" (Ctrl+A), "paste:text" (Ctrl+V),
// "up", "down", "wheel" (one notch away), "click" (into its
// start), "button" (its first button: a time box's up arrow), "calendar"
// (its button, then Escape) or "calendar:N" (its button, then day N clicked).

#include "support/OperatorInput.h"
#include "ui/DateTimeBoxes.h"

#include <QtTest>
#include <QtWidgets>

namespace PickerInput {

// Day N of the month the popped-up calendar shows, clicked: the last days
// of the month before open its grid and the first of the next close it.
inline void clickDay(int day)
{
    auto* calendar = qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget());
    auto* view = calendar ? calendar->findChild<QTableView*>() : nullptr;
    QModelIndex at;
    for (int r = 0; view && r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (const QModelIndex cell = view->model()->index(r, c); cell.data().toString() == QString::number(day))
                at = at.isValid() && day <= 14 ? at : cell;
    QVERIFY2(at.isValid(), "no such day on a calendar");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
}

inline void operate(QWidget* box, const QString& script)
{
    for (const QString& step : script.split(u' ')) {
        QWidget* focused = QApplication::focusWidget();
        if (step == QLatin1String("^A") || step.startsWith(QLatin1String("paste:"))) {
            QApplication::clipboard()->setText(step.mid(6));
            QTest::keyClick(focused, step == QLatin1String("^A") ? Qt::Key_A : Qt::Key_V, Qt::ControlModifier);
        } else if (step == QLatin1String("up") || step == QLatin1String("down")) {
            QTest::keyClick(focused, step == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
        } else if (step == QLatin1String("wheel")) {
            QWheelEvent notch({3, 3}, box->mapToGlobal(QPointF(3, 3)), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &notch);
        } else if (step == QLatin1String("click")) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
        } else if (step.startsWith(QLatin1String("calendar")) || step == QLatin1String("button")) {
            QTest::mouseClick(box->findChild<QToolButton*>(), Qt::LeftButton);
            if (step != QLatin1String("button"))
                step.size() > 9 ? clickDay(step.mid(9).toInt()) : QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        } else {
            QTest::keyClicks(focused, step);
        }
    }
}

}  // namespace PickerInput
