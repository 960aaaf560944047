/*
 * Provides the device end of a POSIX pseudo-terminal: open makes the master, unlocks it and opens
 * the port end itself, in raw mode at 9600 baud. Both descriptors are nonblocking, so
 * readAvailable and writeSome return at once with whatever the terminal has or takes. close sets
 * both descriptors to -1 and clears the path, so calling it again, or from the destructor, does
 * nothing. portCharUs works out one character's time from the terminal settings on the port end.
 */
#include "doorsim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(QString* error)
{
    close();
    // The message is built from errno before close() runs, since the closing calls could overwrite
    // errno.
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    };
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return fail("posix_openpt");
    // grantpt and unlockpt must both succeed before the port end can be opened.
    if (::grantpt(master_) != 0)
        return fail("grantpt");
    if (::unlockpt(master_) != 0)
        return fail("unlockpt");
    const char* name = ::ptsname(master_);
    if (!name)
        return fail("ptsname");
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0)
        return fail("open");
    // Raw bytes from the start: no echo, no line editing, no CR/LF
    // translation, whatever the port end does with its own settings.
    termios t{};
    // If the settings cannot be read, the terminal keeps its defaults and open still succeeds.
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    // With the master nonblocking, readAvailable's loop ends once nothing waits, and a full
    // terminal makes writeSome see EAGAIN instead of blocking.
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void PseudoTerminal::close()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
    slavePath_.clear();
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray out;
    if (master_ < 0)
        return out;
    char buf[4096];
    // The loop reads until a read returns 0 or fails with anything other than EINTR. Errors are
    // not reported, so an empty result can also mean a failed read.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return out;
}

qint64 PseudoTerminal::writeSome(const QByteArray& bytes)
{
    if (master_ < 0)
        return -1;
    for (;;) {
        // A partial write returns its count; the caller resends the rest.
        const ssize_t n = ::write(master_, bytes.constData(), bytes.size());
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

std::optional<double> PseudoTerminal::portCharUs() const
{
    termios t{};
    if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0)
        return std::nullopt;
    // Only these speed codes are known; any other speed gives no result.
    static const std::pair<speed_t, int> speeds[] = {
        {B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},       {B200, 200},
        {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},     {B4800, 4800},
        {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    const speed_t speed = ::cfgetospeed(&t);
    int baud = 0;
    for (const auto& [code, rate] : speeds) {
        if (code == speed)
            baud = rate;
    }
    if (baud == 0)
        return std::nullopt;
    const int dataBits = (t.c_cflag & CSIZE) == CS5 ? 5 : (t.c_cflag & CSIZE) == CS6 ? 6 : (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
    // The bits are one start bit, the data bits, an optional parity bit and one or two stop bits.
    // For example, 8N1 is 1 + 8 + 0 + 1 = 10 bits, and at 9600 baud that is 10 * 1e6 / 9600 ≈
    // 1041.67 us.
    const int bits = 1 + dataBits + ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
    return bits * 1e6 / baud;
}
