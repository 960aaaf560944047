/*
 * Tracks a LinePort as Working, Lost or Disturbed and emits changed() on every shift. usable()
 * detects loss and starts reopening; heard() records whether a reply came clean; reopen() retries
 * every kReopenEvery until the port opens.
 */
#include "records/WatchedLine.h"

#include "doors/ControllerLine.h"
#include "link/LinePort.h"

WatchedLine::WatchedLine(LinePort& port, QObject* parent)
    : QObject(parent), port_(port), reopen_([this] { reopen(); }, this)
{
}

QString WatchedLine::text(int portNo) const
{
    switch (state_) {
    case State::Lost: {
        const QString why = port_.lossReason();
        // The interval is shown in seconds: 2000 ms gives 2.
        return QStringLiteral("串口(com%1)已断开%2，每%3秒重新打开一次，恢复后自动继续监视")
            .arg(portNo)
            .arg(why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why))
            .arg(kReopenEvery.count() / 1000);
    }
    case State::Disturbed: return disturbedReason();
    case State::Working: break;
    }
    // The recovery text shows only right after a Lost to Working change.
    return back_ ? QStringLiteral("串口(com%1)已恢复，监视继续").arg(portNo) : QString();
}

bool WatchedLine::usable()
{
    switch (port_.state()) {
    case PortState::Open: return true;
    case PortState::Closed: return false;
    case PortState::Lost: break;
    }
    // Only the first call that finds the port lost arms the timer.
    if (state_ != State::Lost) {
        set(State::Lost);
        reopen_.startIn(kReopenEvery);
    }
    return false;
}

void WatchedLine::heard(bool disturbed)
{
    // While Lost, reports are ignored, so only a successful reopen leaves that state.
    if (state_ != State::Lost)
        set(disturbed ? State::Disturbed : State::Working);
}

void WatchedLine::set(State state)
{
    if (state == state_)
        return;
    // Any later change clears back_, ending the recovery text.
    back_ = state_ == State::Lost && state == State::Working;
    state_ = state;
    emit changed();
}

void WatchedLine::reopen()
{
    if (port_.reopen().ok()) {
        set(State::Working);
        return;
    }
    // The reason may have changed: a device gone, then one held elsewhere.
    emit changed();
    reopen_.startIn(kReopenEvery);
}
