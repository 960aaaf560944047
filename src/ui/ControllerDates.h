#pragma once
#include <QString>

class DateBox;

// The date boxes whose date goes to a controller, and the words for a
// date it cannot keep.
namespace ControllerDates {

// The calendar offers only the days a controller keeps. What is typed is
// kept as typed, so a day outside them is refused in words by the check
// before sending, never turned into another day behind the operator's back.
void bound(DateBox* box);

// "日期只能在2000-01-01到2099-12-31之间（…）".
QString outsideText();

}  // namespace ControllerDates
