/*
 * Implements SerialTransport over QSerialPort. The readyRead handler drains the port as soon as
 * bytes are reported and keeps them as time-stamped pieces. read() and take() hand those pieces
 * out oldest first, while waiting_ tracks how many bytes are held. Device errors that leave the
 * handle useless set failed_, and isOpen() then reports false until open() or close() resets it.
 * makeSerialPortTransport builds this transport unless setSerialTransportFactory installed a
 * factory, which then applies to every transport made afterwards.
 */
#include "link/SerialTransport.h"

#include <QSerialPort>

#include <utility>

namespace {

class QtSerialTransport : public SerialTransport {
public:
    QtSerialTransport()
    {
        // Bytes are taken from the port the moment it reports them and
        // stamped then: in a blocking wait that is when they came, and a
        // reader that gets round to them later still sees that moment.
        connect(&port_, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = port_.readAll();
            if (bytes.isEmpty())
                return;
            pieces_.append({bytes, LineClock::now()});
            // waiting_ is the running byte count of pieces_. read() lowers it, and take() and
            // dropReceived() zero it.
            waiting_ += bytes.size();
            emit readyRead();
        });
        connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // A wait that ran out or a setting the driver ignores leaves the
            // device working; the others leave a handle on nothing.
            const bool fatal = e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                               e == QSerialPort::WriteError || e == QSerialPort::DeviceNotFoundError ||
                               e == QSerialPort::PermissionError || e == QSerialPort::UnknownError;
            // Only a fatal error on a port that still counts as open is reported. Once failed_ is
            // set, isOpen() is false, so later errors of the same opening pass without another
            // failed signal.
            if (fatal && isOpen()) {
                failed_ = true;
                emit failed(port_.errorString());
            }
        });
    }

    bool open(const Config& config, QString* error) override
    {
        // Opening an open transport first closes the old handle, so the new Config always takes
        // effect.
        if (port_.isOpen())
            port_.close();
        port_.setPortName(config.device);
        port_.setBaudRate(config.format.baud);
        // The cast relies on dataBits holding the plain count: QSerialPort's Data5 to Data8 have
        // the values 5 to 8.
        port_.setDataBits(static_cast<QSerialPort::DataBits>(config.format.dataBits));
        switch (config.format.parity) {
        case SerialFormat::Parity::None: port_.setParity(QSerialPort::NoParity); break;
        case SerialFormat::Parity::Even: port_.setParity(QSerialPort::EvenParity); break;
        case SerialFormat::Parity::Odd: port_.setParity(QSerialPort::OddParity); break;
        case SerialFormat::Parity::Mark: port_.setParity(QSerialPort::MarkParity); break;
        case SerialFormat::Parity::Space: port_.setParity(QSerialPort::SpaceParity); break;
        }
        switch (config.format.stopBits) {
        case SerialFormat::StopBits::One: port_.setStopBits(QSerialPort::OneStop); break;
        case SerialFormat::StopBits::OneAndHalf: port_.setStopBits(QSerialPort::OneAndHalfStop); break;
        case SerialFormat::StopBits::Two: port_.setStopBits(QSerialPort::TwoStop); break;
        }
        port_.setFlowControl(QSerialPort::NoFlowControl);
        port_.setReadBufferSize(config.inBufSize);
        // outBufSize_ is the largest frame write() accepts. A longer frame is refused whole rather
        // than split.
        outBufSize_ = config.outBufSize;
        // failed_ is cleared before the open, so a handle that failed earlier does not make the
        // new one read as closed.
        failed_ = false;
        // The error of a device that failed before is no fault of this one.
        port_.clearError();
        if (!port_.open(QIODevice::ReadWrite)) {
            if (error)
                *error = port_.errorString();
            return false;
        }
        // Some settings are only refused once the device is open.
        if (port_.error() != QSerialPort::NoError) {
            if (error)
                *error = port_.errorString();
            // A refused setting closes the device again, so a failed open() never leaves a handle
            // behind.
            port_.close();
            return false;
        }
        return true;
    }

    void close() override
    {
        if (port_.isOpen())
            port_.close();
        // Pieces already drained from the port are dropped too, so bytes from before a reopen
        // never reach the next reader.
        dropReceived();
        failed_ = false;
    }

    bool isOpen() const override { return port_.isOpen() && !failed_; }

    void clearReceive() override
    {
        // The driver's input queue is cleared only while the handle is usable. Pieces already
        // drained are dropped either way.
        if (isOpen())
            port_.clear(QSerialPort::Input);
        dropReceived();
    }

    void clearTransmit() override
    {
        // Every write is handed to the driver before write() returns, so
        // nothing of ours is left to drop.
    }

    bool write(QByteArrayView bytes) override
    {
        if (!isOpen() || bytes.size() > outBufSize_)
            return false;
        // A partial hand-off counts as a failure, just like a refused one.
        if (port_.write(bytes.data(), bytes.size()) != bytes.size())
            return false;
        port_.flush();
        // The write is synchronous: it blocks, up to one second per wait, until QSerialPort's own
        // buffer is empty. That is why clearTransmit() has nothing to drop. A lapsed wait returns
        // false even though part of the frame may already be on the line.
        while (port_.bytesToWrite() > 0) {
            if (!port_.waitForBytesWritten(1000))
                return false;
        }
        return true;
    }

    // The count comes from the drained pieces, not from the driver, and reads 0 once the device
    // failed.
    qint64 bytesAvailable() override { return isOpen() ? waiting_ : 0; }

    QByteArray read(qint64 maxBytes) override
    {
        const QByteArray out = readPieces(pieces_, maxBytes);
        waiting_ -= out.size();
        return out;
    }

    QList<Piece> take() override
    {
        waiting_ = 0;
        // std::exchange returns the whole list and leaves pieces_ empty, so each piece is handed
        // out once, with its original stamp.
        return std::exchange(pieces_, {});
    }

    // Returns false at once on a failed or closed handle, without waiting the msecs.
    bool waitForReadyRead(int msecs) override { return isOpen() && port_.waitForReadyRead(msecs); }

private:
    void dropReceived()
    {
        pieces_.clear();
        waiting_ = 0;
    }

    QSerialPort port_;
    QList<Piece> pieces_;
    qint64 waiting_ = 0;
    int outBufSize_ = 512;
    bool failed_ = false;
};

// A function-local static, so the factory exists on first use whatever the order of static
// initialisation. When empty, the real port is made.
std::function<std::unique_ptr<SerialTransport>()>& factory()
{
    static std::function<std::unique_ptr<SerialTransport>()> f;
    return f;
}

}  // namespace

// Pieces are consumed from the front, and a piece cut part-way keeps its remainder and its stamp.
// Example: pieces of 3 and 4 bytes with maxBytes 5 give all 3 bytes, then 2 of the second, leaving
// 2 bytes stamped with the second piece's time.
QByteArray SerialTransport::readPieces(QList<Piece>& pieces, qint64 maxBytes)
{
    QByteArray out;
    while (!pieces.isEmpty() && (maxBytes <= 0 || out.size() < maxBytes)) {
        Piece& p = pieces.first();
        const qsizetype n = maxBytes <= 0 ? p.bytes.size() : std::min<qsizetype>(maxBytes - out.size(), p.bytes.size());
        out += p.bytes.first(n);
        p.bytes.remove(0, n);
        if (p.bytes.isEmpty())
            pieces.removeFirst();
    }
    return out;
}

QList<SerialTransport::Piece> SerialTransport::take()
{
    // The default take() reads everything and stamps it with the present moment, the latest the
    // bytes can have come.
    QByteArray bytes = read(0);
    if (bytes.isEmpty())
        return {};
    return {{std::move(bytes), LineClock::now()}};
}

std::unique_ptr<SerialTransport> makeSerialPortTransport()
{
    // The factory is consulted on every call, so setting or clearing it affects only transports
    // made afterwards.
    return factory() ? factory()() : std::make_unique<QtSerialTransport>();
}

void setSerialTransportFactory(std::function<std::unique_ptr<SerialTransport>()> f)
{
    factory() = std::move(f);
}
