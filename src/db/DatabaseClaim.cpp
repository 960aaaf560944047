#include "db/DatabaseInternal.h"
#include "db/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Database::internal;

namespace {

// Opening a database writes its shared-memory index (32 KiB) and the first
// pages of its log; a new one needs the delivered file as well.
constexpr qint64 kRoomToStart = 128 * 1024;

#ifdef Q_OS_UNIX
// The database file this program runs on, held with a lock of the open
// file (flock) rather than of the process: SQLite's own locks are dropped
// whenever any handle of the process on the file closes, this one is not.
struct Claim {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};
Claim& claimed()
{
    static Claim c;
    return c;
}

bool isClaimed(const struct stat& info)
{
    const Claim& c = claimed();
    return c.fd >= 0 && c.device == info.st_dev && c.inode == info.st_ino;
}

// SQLite's lock bytes of a database file: the pending byte, the reserved
// byte and the range readers share. A write lock over them keeps every
// other process from beginning to read or write.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;

bool lockRange(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kPendingByte;
    lock.l_len = kLockBytes;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}
#endif

QString inUse()
{
    return QStringLiteral("数据库正被其他程序使用");
}

}  // namespace

namespace Database {

FileStamp stampOf(const QString& file)
{
    FileStamp s;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(file).constData(), &info) == 0) {
        s.inode = info.st_ino;
        s.size = info.st_size;
        s.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
#else
    const QFileInfo info(file);
    s.size = info.size();
    s.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return s;
}

OpenResult roomToStart()
{
    OpenResult r;
    r.status = OpenStatus::Opened;
    for (const QString& folder : {ProgramFolder::path(), QFileInfo(livePath()).absolutePath()}) {
        const QStorageInfo disk(folder);
        if (disk.isValid() && disk.isReady() && !disk.isReadOnly() && disk.bytesAvailable() < kRoomToStart) {
            r.status = OpenStatus::DiskFull;
            r.detail = QStringLiteral("%1 所在的磁盘只剩 %2 KB 可用，启动至少需要 %3 KB")
                           .arg(QDir::toNativeSeparators(folder))
                           .arg(disk.bytesAvailable() / 1024)
                           .arg(kRoomToStart / 1024);
            return r;
        }
    }
    return r;
}

bool removeLogsUnlessHeld(const QString& file)
{
    int index = -1;
#ifdef Q_OS_UNIX
    // SQLite holds a read lock on this byte of the index for as long as a
    // connection has it open: a connection of another process keeps it.
    constexpr off_t kIndexInUse = 128;
    index = ::open(QFile::encodeName(file + QStringLiteral("-shm")).constData(), O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kIndexInUse;
    lock.l_len = 1;
    if (index >= 0 && ::fcntl(index, F_SETLK, &lock) != 0) {
        ::close(index);
        return false;
    }
#endif
    bool removed = true;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString log = file + QLatin1String(suffix);
        removed = (!QFileInfo::exists(log) || QFile::remove(log)) && removed;
    }
#ifdef Q_OS_UNIX
    if (index >= 0)
        ::close(index);
#endif
    return removed;
}

}  // namespace Database

namespace Database::internal {

bool diskFull(const QString& file)
{
    const QStorageInfo disk(QFileInfo(file).absolutePath());
    return disk.isValid() && disk.isReady() && !disk.isReadOnly() && disk.bytesAvailable() < kRoomToStart;
}

OpenResult claim(const QString& file)
{
    OpenResult r;
    r.status = OpenStatus::Opened;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(file);
    struct stat info;
    // A file that is not there or cannot be read is told by the opening.
    if (::stat(name.constData(), &info) != 0 || isClaimed(info))
        return r;
    // SQLite finds a database's log by the name it was opened under: two
    // programs on two names of one file would each keep a log of its own,
    // and what one of them committed would be lost.
    if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
        r.status = OpenStatus::HardLinked;
        r.detail = QStringLiteral("这个文件共有 %1 个名字（硬链接）。两个程序从不同的名字使用同一个数据库时，"
                                  "各用各的日志，已经保存的数据会丢失。请删除多余的名字，或者把数据库复制成一个独立的文件。")
                       .arg(info.st_nlink);
        return r;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return r;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        r.status = OpenStatus::InUse;
        r.detail = QStringLiteral("另一个门禁管理系统正在使用这个数据库文件（也许是从另一个文件夹经过链接使用的）");
        return r;
    }
    // A database left for another one (a test's next folder) is given up.
    if (claimed().fd >= 0)
        ::close(claimed().fd);
    claimed() = {fd, info.st_dev, info.st_ino};
#else
    Q_UNUSED(file);
#endif
    return r;
}

bool ReplaceHold::take(const QString& target, const QString& replacement, const std::optional<FileStamp>& unchangedSince,
                       QString* why)
{
#ifdef Q_OS_UNIX
    fd_ = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info = {};
    if (::fstat(fd_, &info) == 0 && info.st_nlink > 1) {
        *why = QStringLiteral("数据库文件还有别的名字（硬链接），替换它会把这些名字分开");
        return false;
    }
    if (!lockRange(fd_)) {
        *why = inUse();
        return false;
    }
    // The claim goes with the name: the replacement is claimed before it
    // takes the name, so that no second program finds it free.
    if (isClaimed(info)) {
        next_ = ::open(QFile::encodeName(replacement).constData(), O_RDONLY | O_CLOEXEC);
        if (next_ < 0 || ::flock(next_, LOCK_EX | LOCK_NB) != 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
#else
    Q_UNUSED(replacement);
#endif
    // Every connection keeps the logs while it is open, and SQLite removes
    // them when the last one closes: logs still there belong to a
    // connection that would go on writing into a file nobody reads.
    if (heldElsewhere(target)) {
        *why = inUse();
        return false;
    }
    if (unchangedSince && !(stampOf(target) == *unchangedSince)) {
        *why = QStringLiteral("数据库在这期间被其他程序改动过");
        return false;
    }
    return true;
}

void ReplaceHold::replaced()
{
#ifdef Q_OS_UNIX
    // The old file's descriptors stay open until the program ends: closing
    // one would let a reader that opened the old file in the meantime go on
    // in it, into a log that now pairs with the new one.
    fd_ = -1;
    struct stat info;
    if (next_ >= 0 && ::fstat(next_, &info) == 0)
        claimed() = {next_, info.st_dev, info.st_ino};
    next_ = -1;
#endif
}

ReplaceHold::~ReplaceHold()
{
#ifdef Q_OS_UNIX
    for (int fd : {fd_, next_}) {
        if (fd >= 0)
            ::close(fd);
    }
#endif
}

}  // namespace Database::internal
