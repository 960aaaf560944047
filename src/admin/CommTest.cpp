/*
 * Backs the communication test. `checkAddress` checks the typed controller address.
 * `openFromBoxes` opens the line port from the settings boxes. `run` sends one SetTime frame for
 * the current time and turns the exchange status into a test outcome. `openFromBoxes` maps the
 * port's open statuses onto the fewer problems the window reports.
 */
#include "admin/CommTest.h"

#include "db/NumberText.h"

#include "admin/PortSettings.h"
#include "link/CommandFrame.h"

#include <QRegularExpression>

using namespace std::chrono_literals;

namespace CommTest {

AddressCheck checkAddress(const QString& text, quint8* address)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return AddressCheck::Empty;
    // `*address` is written only on Ok, so on Empty or NotAnAddress the caller's value stays as it
    // was.
    const std::optional<int> v = NumberText::address(t);
    if (!v)
        return AddressCheck::NotAnAddress;
    if (address)
        *address = static_cast<quint8>(*v);
    return AddressCheck::Ok;
}

PortProblem openFromBoxes(LinePort& port, const QString& portText, const QString& settingsText,
                          const QString& inBufText, const QString& outBufText, const QString& programFolder)
{
    // An open port is used as it is and the boxes are not read, so changed settings take effect
    // only once the port has been closed.
    if (port.isOpen())
        return PortProblem::None;
    const auto portNo = PortSettings::boxNumber(portText);
    // A missing number, or one below 1, is refused before any open is tried.
    if (!portNo || *portNo < 1)
        return PortProblem::BadPortNumber;
    LineParams p;
    p.portNo = *portNo;
    p.settings = settingsText.trimmed();
    // A size that does not fit the settings is as wrong as a size of 0.
    p.inBufSize = PortSettings::boxNumber(inBufText).value_or(0);
    p.outBufSize = PortSettings::boxNumber(outBufText).value_or(0);
    p.programFolder = programFolder;
    // BadBufferSize and CannotOpen both end as NotOpened below.
    switch (port.open(p).status) {
    case OpenStatus::Opened:
    case OpenStatus::AlreadyOpen:
        return PortProblem::None;
    case OpenStatus::BadPortNumber:
        return PortProblem::BadPortNumber;
    case OpenStatus::BadSettings:
        return PortProblem::BadSettings;
    case OpenStatus::HeldByAnotherWindow:
        return PortProblem::HeldByAnotherWindow;
    case OpenStatus::BadBufferSize:
    case OpenStatus::CannotOpen:
        break;
    }
    return PortProblem::NotOpened;
}

Outcome run(LinePort& port, quint8 address, const QTime& now)
{
    ExchangeOptions o = ExchangeOptions::echo(2s);
    o.pauseOneSecond = true;
    o.emptyBuffers = false;
    const ExchangeResult r = port.exchange(SetTime::frame(address, now), o);
    // NotSent counts as Disturbed, and any status not named here counts as NoReply.
    switch (r.status) {
    case ExchangeStatus::Ok: return Outcome::Success;
    case ExchangeStatus::WrongAddress: return Outcome::WrongReply;
    case ExchangeStatus::Disturbed:
    case ExchangeStatus::NotSent: return Outcome::Disturbed;
    default: return Outcome::NoReply;
    }
}

}  // namespace CommTest
