/*
 * Limits a date box's calendar to the YearByte range and gives the words that refuse a date
 * outside it.
 */
#include "ui/ControllerDates.h"

#include "link/YearByte.h"
#include "ui/DateTimeBoxes.h"

namespace ControllerDates {

void bound(DateBox* box)
{
    box->setCalendarRange(YearByte::first(), YearByte::last());
}

QString outsideText()
{
    return QStringLiteral("日期只能在%1到%2之间（控制器只记年份的后两位）")
        .arg(YearByte::first().toString(Qt::ISODate), YearByte::last().toString(Qt::ISODate));
}

}  // namespace ControllerDates
