/*
 * Joins a Simulator to the program's serial ports in memory, with no terminal in between. While a
 * MemoryLine lives, its transport factory makes every new port a MemoryPort, and such a port can
 * open only the device its symlink resolves to. The line records the one port that has the device
 * open in open_. Bytes a port writes go straight into the simulator's receive. Bytes the simulator
 * outputs gather in onTheWay_ until the arrival timer moves them into received_ as one piece
 * stamped with its time, and then a queued readyRead tells the port. pull empties everything and
 * fails the open port, and no port opens the device again until plugBack.
 */
#include "doorsim/MemoryLine.h"

#include "link/SerialTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <utility>

// The port keeps all its state on the line it was made for. It holds the line through a QPointer,
// so once the line is destroyed every call finds no line and acts as closed.
class MemoryPort : public SerialTransport {
public:
    explicit MemoryPort(MemoryLine* line) : line_(line) {}
    ~MemoryPort() override { close(); }

    bool open(const SerialTransport::Config& config, QString* error) override
    {
        // Closing first drops this port's own claim, so that reopening the same port does not find
        // itself in open_ and fail as busy.
        close();
        // The error reads as busy only when a line exists and some port holds it; a missing line,
        // another device name or a pulled device all read as no such file.
        if (!line_ || config.device != line_->device_ || line_->open_ || line_->pulled_) {
            if (error)
                *error = line_ && line_->open_ ? QStringLiteral("Device or resource busy")
                                               : QStringLiteral("No such file or directory");
            return false;
        }
        line_->open_ = this;
        // The character time is in microseconds. For example, 10 bits a byte at 9600 baud gives 10
        // * 1e6 / 9600 ≈ 1041.7; the max(1, …) keeps a zero baud from dividing by zero.
        line_->sim_.setPortCharUs(config.format.bitsPerByte() * 1e6 / std::max(1, config.format.baud));
        // Bytes left over from an earlier opening are dropped, so a new opening starts with
        // nothing to read.
        line_->received_.clear();
        outBufSize_ = config.outBufSize;
        return true;
    }

    void close() override
    {
        if (isOpen())
            line_->open_ = nullptr;
    }

    bool isOpen() const override { return line_ && line_->open_ == this; }

    void clearReceive() override
    {
        if (isOpen())
            line_->received_.clear();
    }

    void clearTransmit() override {}

    bool write(QByteArrayView bytes) override
    {
        // A write larger than the configured output buffer is refused as a whole, not cut short.
        if (!isOpen() || bytes.size() > outBufSize_)
            return false;
        // The simulator gets the bytes at once, within this call.
        line_->sim_.receive(bytes.toByteArray());
        return true;
    }

    qint64 bytesAvailable() override
    {
        qint64 n = 0;
        if (isOpen()) {
            for (const Piece& p : std::as_const(line_->received_))
                n += p.bytes.size();
        }
        return n;
    }

    QByteArray read(qint64 maxBytes) override { return isOpen() ? readPieces(line_->received_, maxBytes) : QByteArray(); }

    // This hands over every unread piece with its arrival stamp and leaves the line's list empty.
    QList<Piece> take() override { return isOpen() ? std::exchange(line_->received_, {}) : QList<Piece>(); }

    // The wait passes on the line's clock, up to the next arrival.
    bool waitForReadyRead(int msecs) override
    {
        LineClock& clock = LineClock::line();
        const LineClock::Time end = clock.time() + std::chrono::milliseconds(msecs);
        const qint64 before = bytesAvailable();
        // The wait stops when bytes arrive, when the port is no longer open, or when the line
        // clock reaches the end; it returns true only if more bytes wait than at the start.
        while (isOpen() && bytesAvailable() == before && clock.time() < end)
            clock.blockFor(end - clock.time());
        return bytesAvailable() > before;
    }

private:
    QPointer<MemoryLine> line_;
    int outBufSize_ = 512;
};

MemoryLine::MemoryLine(Simulator& sim, const QString& folder, int portNo)
    : sim_(sim), link_(QStringLiteral("%1/com%2").arg(folder).arg(portNo)), arrival_([this] { arrive(); }, this)
{
    arrival_.setDeviceSide();
    // The link names a device no terminal has, so that a port which is not
    // this line's cannot reach it.
    QFile::remove(link_);
    if (!QFile::link(QStringLiteral("%1/memory-line-com%2").arg(folder).arg(portNo), link_))
        qFatal("cannot make the link %s", qPrintable(link_));
    // open compares config.device with this exact string, the link's target as QFileInfo reports
    // it.
    device_ = QFileInfo(link_).symLinkTarget();
    // Output that comes while an arrival is already due joins the same piece; the timer is
    // started, with no delay, only when none is pending.
    sim_.setOutput([this](const QByteArray& bytes) {
        onTheWay_ += bytes;
        if (!arrival_.isActive())
            arrival_.startIn(LineClock::Time(0));
    });
    // Each port gets the line as a QPointer, so ports that outlive the line see it gone.
    setSerialTransportFactory([line = QPointer(this)] { return std::make_unique<MemoryPort>(line); });
}

MemoryLine::~MemoryLine()
{
    // The factory and the output are cleared first, so that no port made and no byte sent
    // afterwards reaches the destroyed line.
    setSerialTransportFactory({});
    sim_.setOutput({});
    QFile::remove(link_);
}

void MemoryLine::pull()
{
    pulled_ = true;
    received_.clear();
    onTheWay_.clear();
    // open_ is cleared before failed is emitted, so a handler that checks isOpen or reopens the
    // port sees it closed and, with pulled_ set, cannot reopen it.
    if (MemoryPort* port = std::exchange(open_, nullptr))
        emit port->failed(QStringLiteral("Input/output error"));
}

void MemoryLine::arrive()
{
    // Stamped with the moment they came, however late the program reads them.
    received_.append({onTheWay_, arrival_.at()});
    onTheWay_.clear();
    // The port tells the program once its event loop runs, as a serial
    // port does: a program that is held up learns of them late.
    QMetaObject::invokeMethod(
        this, [this] {
            // open_ is checked when the queued call runs, so a port that was closed or pulled in
            // the meantime gets no readyRead.
            if (open_)
                emit open_->readyRead();
        },
        Qt::QueuedConnection);
}
