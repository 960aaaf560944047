#include "ui/Photos.h"

#include "db/ProgramFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <mutex>
#include <thread>

namespace Photos {

namespace {
std::mutex holdLock;
std::function<void()> hold;

void holdRead()
{
    std::function<void()> held;
    {
        const std::lock_guard lock(holdLock);
        held = hold;
    }
    if (held)
        held();
}
}  // namespace

void holdReads(std::function<void()> h)
{
    const std::lock_guard lock(holdLock);
    hold = std::move(h);
}

QString locate(const QString& stored)
{
    const QString path = stored.trimmed();
    if (path.isEmpty())
        return QString();
    if (!QFileInfo(path).isRelative())
        return path;
    if (!path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')))
        return ProgramFolder::file(path);
    return QDir(ProgramFolder::path()).filePath(path);
}

std::optional<QImage> read(const QString& file, const QSize& bound)
{
    if (file.isEmpty())
        return std::nullopt;
    // The status only: opening a FIFO or a terminal would already wait.
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > kLargestFile)
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since its status was read.
    QByteArray bytes = f.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile)
        return QImage();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace Photos

// Where a read's picture goes: the cache while it lasts. A read ends on its
// own thread, which nobody waits for, even when the window is long closed.
struct PhotoCache::Mailbox {
    std::mutex lock;
    PhotoCache* cache = nullptr;
};

PhotoCache::PhotoCache(QObject* parent)
    : QObject(parent), mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->cache = this;
    const QScreen* screen = QGuiApplication::primaryScreen();
    bound_ = screen ? screen->size().expandedTo(QSize(64, 64)) : QSize(1920, 1080);
    // In kilobytes: some thirty photos at the size of a screen.
    pictures_.setMaxCost(128 * 1024);
}

PhotoCache::~PhotoCache()
{
    const std::lock_guard lock(mailbox_->lock);
    mailbox_->cache = nullptr;
}

PhotoCache::Shown PhotoCache::picture(const QString& stored)
{
    const QString file = Photos::locate(stored);
    if (file.isEmpty())
        return {};
    if (const QPixmap* kept = pictures_.object(file))
        return {*kept, file};
    if (!reading_.contains(file)) {
        reading_.insert(file);
        // Its own thread, never a pool's: a pool is waited for when the
        // program ends, and a read may never end.
        std::thread([mailbox = mailbox_, file, bound = bound_] {
            Photos::holdRead();
            const std::optional<QImage> image = Photos::read(file, bound);
            const std::lock_guard lock(mailbox->lock);
            // Delivered on the cache's thread; dropped with the cache.
            if (PhotoCache* cache = mailbox->cache)
                QMetaObject::invokeMethod(cache, [cache, file, image] { cache->keep(file, image); },
                                          Qt::QueuedConnection);
        }).detach();
    }
    return {QPixmap(), file, true};
}

void PhotoCache::keep(const QString& file, const std::optional<QImage>& image)
{
    reading_.remove(file);
    const QPixmap picture = image ? QPixmap::fromImage(*image) : QPixmap();
    if (image)
        pictures_.insert(file, new QPixmap(picture),
                         qMax<qsizetype>(1, qsizetype(picture.width()) * picture.height() * 4 / 1024));
    emit arrived(file, picture);
}
