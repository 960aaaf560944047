#include "support/PhotoPaths.h"

#include "ui/Photos.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <chrono>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool heldByThisProcess(const QString& path)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == path)
            return true;
    }
    return false;
}

}  // namespace

PhotoPath::PhotoPath(const QString& folder, Kind kind) : kind_(kind)
{
    const QDir dir(folder);
    switch (kind) {
    case Picture:
    case BareName: {
        QImage img(40, 50, QImage::Format_RGB32);
        img.fill(Qt::blue);
        img.save(dir.filePath(QStringLiteral("p.png")));
        stored_ = kind == BareName ? QStringLiteral("p.png") : dir.filePath(QStringLiteral("p.png"));
        return;
    }
    case Fifo:
        stored_ = dir.filePath(QStringLiteral("fifo.jpg"));
        ::mkfifo(QFile::encodeName(stored_).constData(), 0600);
        break;
    case Terminal:
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        stored_ = QString::fromLocal8Bit(::ptsname(master_));
        break;
    case Folder:
        stored_ = dir.filePath(QStringLiteral("photos"));
        dir.mkdir(QStringLiteral("photos"));
        watch_ = std::make_unique<OpenWatch>(QStringList{stored_});
        return;
    case Oversized: {
        stored_ = dir.filePath(QStringLiteral("big.jpg"));
        QFile big(stored_);
        big.open(QIODevice::WriteOnly);
        big.resize(Photos::kLargestFile + 1);
        big.close();
        watch_ = std::make_unique<OpenWatch>(QStringList{stored_});
        return;
    }
    }
    // A reader waiting in the FIFO's open, or on the terminal, is let go.
    freer_ = std::thread([this] {
        while (!stop_) {
            if (kind_ == Fifo) {
                const int w = ::open(QFile::encodeName(stored_).constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) {
                    opened_ = true;
                    ::close(w);
                }
            } else if (master_ >= 0 && heldByThisProcess(stored_)) {
                opened_ = true;
                ::close(master_);
                master_ = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

bool PhotoPath::opened()
{
    if (watch_)
        return !watch_->opened().isEmpty();
    return opened_;
}
