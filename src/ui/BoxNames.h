#pragma once
#include <QString>

class QWidget;

// A screen reader tells the boxes of a window apart by their names.
namespace BoxNames {

// Makes the accessibility bridge read a combo box by the name it was
// given rather than by its value. Once the application exists and before
// the first window: a box whose interface was read before keeps Qt's. Each
// function below calls it too.
void readOverTheBridge();

// Names every text box, combo box and date or time picker of `window`
// that has no name yet: after the label whose buddy it is, else after the
// caption of the group it stands in; and the button a tool bar or menu bar
// shows for the tools it has no room for. Call it once the window's
// controls and buddies are made. A combo box gets its name set even beside
// a buddy.
void fromLabels(QWidget* window);

// Names `box` after `caption`, a label or a check box that stands for it
// where no label is its buddy (a filter's check box before its value).
void after(QWidget* box, const QWidget* caption);

// Names one box of a pair or group that stands under one label: the
// label's words, then its own part ("使用时间限制： 开始日期").
void part(QWidget* box, const QString& label, const QString& part);

}  // namespace BoxNames
