#include "link/LinePort.h"

#include "link/LineClock.h"
#include "link/LineWaits.h"
#include "link/PortName.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <limits>
#include <utility>

using namespace std::chrono;

namespace {

// Every wait of the line reads the line's one clock, a monotonic one: a
// wait that spans midnight or a change of the wall clock still ends after
// its duration.
microseconds lineNow()
{
    return LineClock::now();
}

// A moment on the line's clock, and the time since.
class Mark {
public:
    Mark() : at_(lineNow()) {}
    void restart() { at_ = lineNow(); }
    microseconds elapsed() const { return lineNow() - at_; }

private:
    microseconds at_;
};

// Past this many times the failed exchange's own wait, bytes that keep
// coming are no late answer but a disturbed line, and the quiet is given up.
constexpr int kDisturbedAfter = 3;
// An answer's bytes follow each other back to back, and so do a second
// answer's after it: a few character times tell one answer from two. The
// watch for them runs on while the next frame goes out (no device can
// answer a frame before the frame's own line time, at least three
// characters), so that a run of commands does not wait it out after every
// echo.
constexpr double kSettleCharacters = 2.5;
// A stream's end is watched longer: it is read a part at a time by a busy
// program, and this costs only once per stream.
constexpr milliseconds kStreamSettle{20};

// Which port object owns which device. The program has one user-interface
// thread; every port lives on it.
QHash<QString, const LinePort*>& owners()
{
    static QHash<QString, const LinePort*> map;
    return map;
}

QString ownerKey(const QString& device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

}  // namespace

// Whether the line's last exchange ended clean, and if not, since when it
// has been quiet; and which bytes an answer to the frame sent last may
// hold. Kept per device, so that it outlives the port object that opened
// the device. Every moment here is one at which bytes came, as the
// transport stamped them: the event loop may come back long after.
struct LinePort::LineQuiet {
    static QHash<QString, LineQuiet>& of()
    {
        static QHash<QString, LineQuiet> map;
        return map;
    }

    bool settled = true;
    bool heard = false;  // bytes came since the exchange went wrong
    milliseconds wait{0};
    microseconds failedAt{0};   // when the exchange went wrong
    microseconds quietFrom{0};  // since then, or since the last byte that came after that

    // No device can answer a frame before the frame itself has crossed
    // the line: what came earlier belongs to what went before.
    microseconds answerFrom{std::numeric_limits<microseconds::rep>::min()};
    // An answer taken whole: a byte within a few character times of its
    // last one, before the next frame could have been answered, means that
    // a second answer to the same command came (another device answered
    // too, or the same one twice).
    struct Watch {
        quint8 address = 0;
        microseconds end{0};
    };
    std::optional<Watch> watch;
    // A second answer's bytes follow each other back to back; they are
    // dropped for as long as they do.
    std::optional<microseconds> secondUntil;

    milliseconds needed() const
    {
        const std::optional<milliseconds> bound = LineWaits::bound();
        return bound ? std::min(wait, *bound) : wait;
    }
};

class LinePort::BusyScope {
public:
    explicit BusyScope(LinePort* port) : port_(port)
    {
        if (port_->busy_++ == 0)
            emit port_->busyChanged(true);
    }
    ~BusyScope()
    {
        if (--port_->busy_ == 0)
            emit port_->busyChanged(false);
    }

private:
    LinePort* port_;
};

LinePort::LinePort(QObject* parent) : LinePort(makeSerialPortTransport(), parent) {}

LinePort::LinePort(std::unique_ptr<SerialTransport> transport, QObject* parent)
    : QObject(parent), transport_(std::move(transport))
{
    connect(transport_.get(), &SerialTransport::readyRead, this, &LinePort::onReadyRead);
    connect(transport_.get(), &SerialTransport::failed, this, [this](const QString& reason) { lossReason_ = reason; });
}

LinePort::~LinePort()
{
    close();
}

bool LinePort::isHeld(const QString& device)
{
    return owners().contains(ownerKey(device));
}

OpenResult LinePort::open(const LineParams& params)
{
    OpenResult r;
    if (isOpen()) {
        r.status = OpenStatus::AlreadyOpen;
        r.device = device_;
        return r;
    }
    if (!PortName::isValidNumber(params.portNo)) {
        r.status = OpenStatus::BadPortNumber;
        return r;
    }
    const std::optional<SerialFormat> format = SerialFormat::parse(params.settings);
    if (!format) {
        r.status = OpenStatus::BadSettings;
        return r;
    }
    if (params.inBufSize <= 0 || params.outBufSize <= 0) {
        r.status = OpenStatus::BadBufferSize;
        return r;
    }
    r.device = PortName::device(params.portNo, params.programFolder);
    const QString key = ownerKey(r.device);
    // A port opening its lost device again still holds it.
    if (owners().contains(key) && owners().value(key) != this) {
        r.status = OpenStatus::HeldByAnotherWindow;
        return r;
    }
    SerialTransport::Config config;
    config.device = r.device;
    config.format = *format;
    config.inBufSize = params.inBufSize;
    config.outBufSize = params.outBufSize;
    if (!transport_->open(config, &r.detail)) {
        r.status = OpenStatus::CannotOpen;
        return r;
    }
    releaseDevice();
    owners().insert(key, this);
    charUs_ = format->bitsPerByte() * 1e6 / double(std::max(1, format->baud));
    params_ = params;
    lossReason_.clear();
    settle_ = microseconds(static_cast<qint64>(
        std::ceil(kSettleCharacters * format->bitsPerByte() * 1e6 / double(std::max(1, format->baud)))));
    device_ = r.device;
    key_ = key;
    r.status = OpenStatus::Opened;
    return r;
}

void LinePort::releaseDevice()
{
    // Every key of this port goes: the device may have gone away meanwhile
    // and no longer resolve to the path it was held under.
    for (auto it = owners().begin(); it != owners().end();) {
        if (it.value() == this)
            it = owners().erase(it);
        else
            ++it;
    }
}

void LinePort::close()
{
    releaseDevice();
    device_.clear();
    key_.clear();
    lossReason_.clear();
    transport_->close();
}

PortState LinePort::state() const
{
    if (device_.isEmpty())
        return PortState::Closed;
    return transport_->isOpen() ? PortState::Open : PortState::Lost;
}

OpenResult LinePort::reopen()
{
    if (state() != PortState::Lost) {
        OpenResult r;
        r.status = isOpen() ? OpenStatus::AlreadyOpen : OpenStatus::CannotOpen;
        r.device = device_;
        return r;
    }
    transport_->close();
    const OpenResult r = open(params_);
    if (!r.ok() && !r.detail.isEmpty())
        lossReason_ = r.detail;
    return r;
}

LinePort::LineQuiet* LinePort::line() const
{
    return key_.isEmpty() ? nullptr : &LineQuiet::of()[key_];
}

microseconds LinePort::lineTime(qsizetype bytes) const
{
    return microseconds(static_cast<qint64>(std::floor(double(bytes) * charUs_)));
}

void LinePort::pull()
{
    for (const SerialTransport::Piece& p : transport_->take())
        admit(p.bytes, p.at);
}

void LinePort::admit(QByteArrayView bytes, microseconds at)
{
    LineQuiet* q = line();
    if (!q)
        return;
    for (const char b : bytes) {
        if (!q->settled) {
            // The rest of an answer given up: nobody's answer now.
            q->heard = true;
            q->quietFrom = std::max(q->quietFrom, at);
        } else if (q->secondUntil && at <= *q->secondUntil) {
            q->secondUntil = at + settle_;
        } else if (at < q->answerFrom) {
            if (q->watch && at <= q->watch->end) {
                doubled_ = q->watch->address;
                q->secondUntil = at + settle_;
            }
            // Otherwise a stray byte between two commands: no one's.
        } else {
            rx_.append(b);
            rxAt_.append(at);
        }
    }
}

void LinePort::dropReceived(qsizetype count)
{
    rx_.remove(0, count);
    rxAt_.remove(0, count);
}

void LinePort::onReadyRead()
{
    pull();
    if (!rx_.isEmpty())
        emit bytesArrived();
}

void LinePort::unsettle(milliseconds wait)
{
    LineQuiet* q = line();
    if (!q)
        return;
    q->wait = q->settled ? wait : std::max(q->wait, wait);
    if (q->settled) {
        q->heard = false;
        q->failedAt = lineNow();
    }
    q->settled = false;
    q->quietFrom = lineNow();
    q->watch.reset();
    q->secondUntil.reset();
    rx_.clear();
    rxAt_.clear();
    transport_->clearReceive();
}

std::optional<quint8> LinePort::takeDoubled()
{
    pull();
    return std::exchange(doubled_, std::nullopt);
}

// `waited`: how long the caller has waited for the quiet so far; a wait
// begun long after the failure gets its own few times the wait.
LinePort::QuietState LinePort::quietState(microseconds waited)
{
    LineQuiet* q = line();
    if (!q || !isOpen())
        return QuietState::Closed;
    pull();
    if (q->settled)
        return QuietState::Quiet;
    const microseconds now = lineNow();
    if (now - q->quietFrom >= q->needed()) {
        q->settled = true;
        return QuietState::Quiet;
    }
    if (std::min(waited, now - q->failedAt) >= kDisturbedAfter * q->needed()) {
        q->settled = true;
        return QuietState::Disturbed;
    }
    return QuietState::Waiting;
}

bool LinePort::quiet()
{
    const LineQuiet* q = line();
    if (!q)
        return false;
    const QuietState state = quietState(lineNow() - q->failedAt);
    disturbed_ = state == QuietState::Disturbed;
    return state == QuietState::Quiet || state == QuietState::Disturbed;
}

LinePort::QuietState LinePort::waitQuiet()
{
    const Mark start;
    for (;;) {
        const QuietState state = quietState(start.elapsed());
        if (state != QuietState::Waiting)
            return state;
        const LineQuiet* q = line();
        const microseconds now = lineNow();
        const microseconds left =
            std::min<microseconds>(q->needed() - (now - q->quietFrom),
                                   kDisturbedAfter * q->needed() - std::min(start.elapsed(), now - q->failedAt));
        LineClock::line().yieldFor(std::max<microseconds>(left, 1ms));
    }
}

QuietEnd LinePort::quietAfterFailure()
{
    if (!isOpen() || busy())
        return QuietEnd::Silent;
    BusyScope scope(this);
    if (waitQuiet() == QuietState::Disturbed)
        return QuietEnd::Disturbed;
    const LineQuiet* q = line();
    return q && q->heard ? QuietEnd::Heard : QuietEnd::Silent;
}

ExchangeStatus LinePort::afterWrongBytes(milliseconds wait)
{
    unsettle(wait);
    return waitQuiet() == QuietState::Disturbed ? ExchangeStatus::Disturbed : ExchangeStatus::WrongAddress;
}

bool LinePort::answerEnded(milliseconds wait, Waiting waiting)
{
    if (!isOpen())
        return false;
    // Watched from when the last byte read came, not from when the
    // program read it: what came later than that is no part of it.
    const microseconds end = lastReadAt_ + std::max<microseconds>(settle_, kStreamSettle);
    pull();
    if (rx_.isEmpty() && lineNow() < end) {
        BusyScope scope(this);
        waitLoop(1, end - lineNow(), waiting);
    }
    if (rxAt_.isEmpty() || rxAt_.front() > end)
        return true;
    unsettle(wait);
    return false;
}

bool LinePort::isOpen() const
{
    return transport_->isOpen();
}

qsizetype LinePort::bytesAvailable()
{
    pull();
    return rx_.size();
}

QByteArray LinePort::read(qsizetype maxBytes)
{
    pull();
    const qsizetype n = maxBytes <= 0 ? rx_.size() : std::min(maxBytes, rx_.size());
    const QByteArray out = rx_.first(n);
    if (n > 0)
        lastReadAt_ = rxAt_.at(n - 1);
    dropReceived(n);
    return out;
}

void LinePort::clear()
{
    pull();
    rx_.clear();
    rxAt_.clear();
    transport_->clearReceive();
    transport_->clearTransmit();
}

bool LinePort::writeFrame(QByteArrayView frame, bool emptyBuffers)
{
    // Whatever the port holds by now came before the frame went out.
    transport_->waitForReadyRead(0);
    pull();
    LineQuiet* q = line();
    const QByteArray before = std::exchange(rx_, {});
    const QList<microseconds> beforeAt = std::exchange(rxAt_, {});
    q->answerFrom = lineNow() + lineTime(frame.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        admit(QByteArrayView(before).sliced(i, 1), beforeAt.at(i));
    transport_->clearReceive();
    if (emptyBuffers)
        transport_->clearTransmit();
    return transport_->write(frame);
}

bool LinePort::send(QByteArrayView frame, bool emptyBuffers)
{
    if (!isOpen() || busy())
        return false;
    {
        BusyScope scope(this);
        const QuietState state = waitQuiet();
        disturbed_ = state == QuietState::Disturbed;
        if (state != QuietState::Quiet)
            return false;
    }
    return writeFrame(frame, emptyBuffers);
}

bool LinePort::waitForBytes(qsizetype count, milliseconds timeout, Waiting waiting)
{
    if (!isOpen() || busy())
        return false;
    BusyScope scope(this);
    if (waitLoop(count, duration_cast<microseconds>(timeout), waiting))
        return true;
    unsettle(timeout);
    return false;
}

bool LinePort::waitLoop(qsizetype count, microseconds timeout, Waiting waiting)
{
    const microseconds start = lineNow();
    const std::optional<milliseconds> bound = LineWaits::bound();
    for (;;) {
        if (!transport_->isOpen())
            return false;
        pull();
        if (rx_.size() >= count)
            return true;
        const microseconds now = lineNow();
        microseconds left = timeout - (now - start);
        // A bound counts from the start or from the last byte that came.
        if (bound)
            left = std::min<microseconds>(left, *bound - (now - std::max(start, rxAt_.isEmpty() ? start : rxAt_.back())));
        if (left <= microseconds(0))
            return false;
        if (waiting == Waiting::Yield)
            LineClock::line().yieldFor(left);
        else
            LineClock::line().blockFor(left, [this](int ms) { transport_->waitForReadyRead(ms); });
    }
}

void LinePort::pauseFor(milliseconds length)
{
    const microseconds end = lineNow() + length;
    // The port is asked while the pause lasts, so that what comes is
    // stamped with its time.
    for (microseconds now = lineNow(); now < end && transport_->isOpen(); now = lineNow())
        LineClock::line().blockFor(end - now, [this](int ms) { transport_->waitForReadyRead(std::max(1, ms)); });
    pull();
}

ExchangeResult LinePort::exchange(QByteArrayView frame, const ExchangeOptions& options)
{
    ExchangeResult r;
    if (!isOpen()) {
        r.status = ExchangeStatus::PortNotOpen;
        return r;
    }
    if (busy()) {
        r.status = ExchangeStatus::Busy;
        return r;
    }
    BusyScope scope(this);
    switch (waitQuiet()) {
    case QuietState::Quiet: break;
    case QuietState::Disturbed: r.status = ExchangeStatus::NotSent; return r;
    default: r.status = ExchangeStatus::PortNotOpen; return r;
    }
    if (!writeFrame(frame, options.emptyBuffers)) {
        r.status = ExchangeStatus::WriteFailed;
        return r;
    }
    // A late answer can come as late as the whole wait after the write.
    const milliseconds ownWait = options.timeout + (options.pauseOneSecond ? milliseconds(1000) : milliseconds(0));
    const qsizetype awaited = std::max(1, options.awaitedBytes);
    if (options.pauseOneSecond)
        pauseFor(LineWaits::pause(seconds(1)));
    if (!waitLoop(awaited, duration_cast<microseconds>(options.timeout), Waiting::Yield)) {
        r.status = isOpen() ? ExchangeStatus::TimedOut : ExchangeStatus::PortNotOpen;
        unsettle(ownWait);
        return r;
    }
    const quint8 address = frame.isEmpty() ? 0 : static_cast<quint8>(frame.front());
    // A length given is the whole answer: bytes that came on its heels are
    // a second answer, or not this device's answer alone. What came later
    // is nobody's (the program may only now have looked).
    const bool exact = options.read == ReadMode::OneByte || options.read == ReadMode::Exact;
    qsizetype taken = options.read == ReadMode::All ? rx_.size() : awaited;
    QByteArray second;
    if (exact) {
        qsizetype more = awaited;
        while (more < rx_.size() && rxAt_.at(more) <= rxAt_.at(more - 1) + settle_)
            ++more;
        second = rx_.sliced(awaited, more - awaited);
        if (!second.isEmpty() && second != rx_.first(std::min(second.size(), awaited))) {
            r.reply = rx_.first(more);
            r.status = afterWrongBytes(ownWait);
            return r;
        }
        taken = more;
    }
    r.reply = rx_.first(exact ? awaited : taken);
    lastReadAt_ = rxAt_.at(taken - 1);
    dropReceived(exact ? rx_.size() : taken);
    line()->watch.reset();
    if (options.checkAddress && (r.reply.isEmpty() || static_cast<quint8>(r.reply.front()) != address)) {
        r.status = afterWrongBytes(ownWait);
        return r;
    }
    r.status = ExchangeStatus::Ok;
    if (!second.isEmpty()) {
        r.doubled = true;
        doubled_ = address;
        line()->secondUntil = lastReadAt_ + settle_;
    } else if (exact) {
        line()->watch = LineQuiet::Watch{address, lastReadAt_ + settle_};
    }
    return r;
}
