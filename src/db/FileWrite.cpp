#include "db/FileWrite.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString diskFull()
{
    return QStringLiteral("磁盘已满");
}

// A file system may put off finding that it has no room for what it took
// until the data goes to the disk.
bool syncToDisk(QFileDevice& f, QString* error)
{
#ifdef Q_OS_UNIX
    if (::fsync(f.handle()) == 0)
        return true;
    if (error)
        *error = errno == ENOSPC || errno == EDQUOT ? diskFull() : QString::fromLocal8Bit(std::strerror(errno));
    return false;
#else
    Q_UNUSED(f);
    Q_UNUSED(error);
    return true;
#endif
}

}  // namespace

namespace FileWrite {

QString reason(const QFileDevice& device)
{
    // Qt tells ENOSPC apart; its text is the system's, in English.
    if (device.error() == QFileDevice::ResourceError)
        return diskFull();
    return device.errorString();
}

bool replace(const QString& file, const Filler& fill, QString* error)
{
    // QSaveFile throws the new file away when a write fails, but not when
    // the flush inside commit() does: that one is made here and checked.
    QSaveFile out(file);
    QString why;
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        ok = fill(out, &why) && out.flush() && out.error() == QFileDevice::NoError && syncToDisk(out, &why);
        if (out.error() != QFileDevice::NoError)
            why = reason(out);
        if (!ok)
            out.cancelWriting();
        else if (!(ok = out.commit()))
            why = reason(out);
    } else {
        why = reason(out);
    }
    if (!ok && error)
        *error = why.isEmpty() ? reason(out) : why;
    return ok;
}

bool replace(const QString& file, const QByteArray& content, QString* error)
{
    return replace(
        file, [&content](QIODevice& out, QString*) { return out.write(content) == content.size(); }, error);
}

bool append(const QString& file, const QByteArray& bytes, QString* error)
{
    const bool existed = QFile::exists(file);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = reason(f);
        return false;
    }
    const qint64 before = f.size();
    // A write that runs out of room part-way reports the part; the next one
    // tells why.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    QString why;
    if (done == bytes.size() && syncToDisk(f, &why))
        return true;
    if (why.isEmpty())
        why = reason(f);
    if (existed) {
        f.resize(before);
        syncToDisk(f, nullptr);
        f.close();
    } else {
        f.close();
        QFile::remove(file);
    }
    if (error)
        *error = why;
    return false;
}

}  // namespace FileWrite
