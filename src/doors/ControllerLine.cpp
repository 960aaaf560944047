/*
 * Runs each controller command as one exchange on a LinePort and turns the port's ExchangeStatus
 * into a LineOutcome the window can word. Commands that only need the controller's echo go through
 * echoed, which also tells a late echo from silence. The status question instead reads a reply of
 * fixed size and decodes it into a StatusReply. Frames come from ControllerFrames or SetTime, and
 * a value the controller cannot hold is refused before anything is written.
 */
#include "doors/ControllerLine.h"

#include "doors/ControllerFrames.h"
#include "doors/LockKind.h"
#include "link/CommandFrame.h"

#include <QFile>

using namespace std::chrono_literals;

namespace {

// A closed port gives PortNotOpen with nothing written. Only a time-out asks the port how the line
// ended up: an echo heard afterwards becomes Late, bytes that kept coming become Disturbed, and
// silence becomes NoAnswer; every other status maps straight through outcomeOf.
LineOutcome echoed(LinePort& comm, const QByteArray& frame, const ExchangeOptions& options = ExchangeOptions::echo())
{
    if (!comm.isOpen())
        return LineOutcome::PortNotOpen;
    const ExchangeStatus status = comm.exchange(frame, options).status;
    if (status != ExchangeStatus::TimedOut)
        return outcomeOf(status);
    // A controller that answers after its wait has taken the command all
    // the same: the operator must hear that it may have been carried out.
    switch (comm.quietAfterFailure()) {
    case QuietEnd::Heard: return LineOutcome::Late;
    case QuietEnd::Disturbed: return LineOutcome::Disturbed;
    case QuietEnd::Silent: break;
    }
    return LineOutcome::NoAnswer;
}

}  // namespace

LineOutcome outcomeOf(ExchangeStatus status)
{
    switch (status) {
    case ExchangeStatus::Ok: return LineOutcome::Ok;
    case ExchangeStatus::PortNotOpen: return LineOutcome::PortNotOpen;
    case ExchangeStatus::Busy: return LineOutcome::Busy;
    case ExchangeStatus::WriteFailed: return LineOutcome::PortFailed;
    case ExchangeStatus::TimedOut: return LineOutcome::NoAnswer;
    case ExchangeStatus::WrongAddress: return LineOutcome::WrongAnswer;
    case ExchangeStatus::Disturbed: return LineOutcome::Disturbed;
    case ExchangeStatus::NotSent: return LineOutcome::NotSent;
    }
    // Reached only for a value outside the listed enumerators.
    return LineOutcome::NoAnswer;
}

QString disturbedReason()
{
    return QStringLiteral("线路上有干扰");
}

QString disturbedLine(int address)
{
    return QStringLiteral("%1号门").arg(address) + disturbedReason();
}

ReadSysResult ReadSys(LinePort& comm, int address, const LineParams& params)
{
    // When the port cannot be opened the result carries no status and SysInf.ini is left as it
    // was.
    if (!comm.open(params).ok()) {
        ReadSysResult r;
        r.outcome = LineOutcome::PortNotOpen;
        return r;
    }
    const ReadSysResult r = ReadStatus(comm, address);
    // Only a decoded status is written; when that write fails the old file is removed, so a stale
    // status never stands for this controller.
    if (r.ok() && !SysInf::write(*r.status))
        QFile::remove(SysInf::path());
    return r;
}

ReadSysResult ReadStatus(LinePort& comm, int address)
{
    ReadSysResult r;
    ExchangeOptions o;
    o.awaitedBytes = StatusReply::kSize;
    o.timeout = 3s;
    // Exactly fifteen bytes: a burst past them is not this controller's
    // status alone (a stray byte before it, another controller's late
    // reply after it) and fails like a wrong answer.
    o.read = ReadMode::Exact;
    const ExchangeResult x = comm.exchange(ControllerFrames::statusQuery(static_cast<quint8>(address)), o);
    r.outcome = outcomeOf(x.status);
    if (!r.ok())
        return r;
    // A reply of the awaited size that decode still rejects is reported as NoAnswer, with status
    // left empty.
    r.status = StatusReply::decode(x.reply);
    if (!r.status)
        r.outcome = LineOutcome::NoAnswer;
    return r;
}

LineOutcome DelayTime(LinePort& comm, int address, int lock, double seconds)
{
    // A delay with no count in the controller's units returns here, so nothing reaches the line.
    const std::optional<quint8> count = DelayUnits::toCount(seconds);
    if (!count)
        return LineOutcome::DelayTooLong;
    return echoed(comm, ControllerFrames::setLockDelay(static_cast<quint8>(address), lock, *count));
}

LineOutcome ClearRecords(LinePort& comm, int address, std::chrono::milliseconds timeout)
{
    return echoed(comm, ControllerFrames::clearRecords(static_cast<quint8>(address)), ExchangeOptions::echo(timeout));
}

LineOutcome ClearLists(LinePort& comm, int address, std::chrono::milliseconds timeout)
{
    return echoed(comm, ControllerFrames::clearLists(static_cast<quint8>(address)), ExchangeOptions::echo(timeout));
}

LineOutcome ClearController(LinePort& comm, int address, const std::function<void(ClearStep)>& progress)
{
    // progress may be empty; tell skips the call then.
    auto tell = [&](ClearStep s) {
        if (progress)
            progress(s);
    };
    tell(ClearStep::ClearingRecords);
    LineOutcome o = ClearRecords(comm, address);
    // A failed first step returns at once: the lists are not cleared and progress never hears
    // RecordsCleared. For example, NoAnswer on ClearRecords leaves the cards in the controller.
    if (o != LineOutcome::Ok)
        return o;
    tell(ClearStep::RecordsCleared);
    tell(ClearStep::ClearingLists);
    o = ClearLists(comm, address);
    if (o != LineOutcome::Ok)
        return o;
    tell(ClearStep::ListsCleared);
    return o;
}

LineOutcome SendDate(LinePort& comm, int address, const QDate& date)
{
    const std::optional<QByteArray> frame = ControllerFrames::setDate(static_cast<quint8>(address), date);
    if (!frame)
        return LineOutcome::DateOutsideYears;
    return echoed(comm, *frame);
}

LineOutcome SendTime(LinePort& comm, int address, const QTime& time)
{
    return echoed(comm, SetTime::frame(static_cast<quint8>(address), time));
}

LineOutcome OpenLock(LinePort& comm, int address, int lock)
{
    ExchangeOptions o = ExchangeOptions::echo();
    // Only this command asks for the pause; every other echoed command uses the plain echo
    // options.
    o.pauseOneSecond = true;
    return echoed(comm, ControllerFrames::openLock(static_cast<quint8>(address), lock), o);
}
