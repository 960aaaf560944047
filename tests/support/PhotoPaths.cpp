#include "support/PhotoPaths.h"

#include "ui/Photos.h"

#include <QDir>
#include <QImage>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

PhotoPath::PhotoPath(const QString& folder, Kind kind)
{
    const QDir dir(folder);
    const QString file = dir.filePath(QStringLiteral("p.png"));
    stored = kind == BareName ? QStringLiteral("p.png") : file;
    if (kind == BareName) {
        QImage img(40, 50, QImage::Format_RGB32);
        img.fill(Qt::blue);
        img.save(file);
    } else if (kind == Fifo) {
        ::mkfifo(QFile::encodeName(file).constData(), 0600);
    } else if (kind == Terminal) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        stored = QString::fromLocal8Bit(::ptsname(master_));
    } else {
        QFile big(file);
        if (kind == Folder)
            dir.mkdir(QStringLiteral("p.png"));
        else if (big.open(QIODevice::WriteOnly))
            big.resize(Photos::kLargestFile + 1);
        watch_ = std::make_unique<OpenWatch>(QStringList{file});
        return;
    }
    // A reader waiting in the FIFO's open, or holding the terminal, is let go.
    freer_ = std::thread([this, kind] {
        for (; !stop_; ::usleep(20000)) {
            const int w = kind == Fifo ? ::open(QFile::encodeName(stored).constData(), O_WRONLY | O_NONBLOCK) : -1;
            if (w >= 0)
                ::close(w);
            const QDir fds(QStringLiteral("/proc/self/fd"));
            bool held = false;
            for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
                held = held || QFile::symLinkTarget(fds.filePath(fd)) == stored;
            if (held && master_ >= 0) {
                ::close(master_);
                master_ = -1;
            }
            opened_ = opened_ || w >= 0 || held;
        }
    });
}

PhotoPath::~PhotoPath()
{
    stop_ = true;
    if (freer_.joinable())
        freer_.join();
    if (master_ >= 0)
        ::close(master_);
}
