#include "ui/Photos.h"

#include "db/ProgramFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace Photos {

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

PhotoCache::PhotoCache()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    bound_ = screen ? screen->size().expandedTo(QSize(64, 64)) : QSize(1920, 1080);
    // In kilobytes: some thirty photos at the size of a screen.
    pictures_.setMaxCost(128 * 1024);
}

PhotoCache::Shown PhotoCache::picture(const QString& stored)
{
    const QString file = Photos::locate(stored);
    if (file.isEmpty())
        return {};
    if (const QPixmap* kept = pictures_.object(file))
        return {*kept, file};
    const std::optional<QImage> image = Photos::read(file, bound_);
    if (!image)
        return {};
    auto* picture = new QPixmap(QPixmap::fromImage(*image));
    const Shown shown{*picture, file};
    pictures_.insert(file, picture, qMax<qsizetype>(1, qsizetype(picture->width()) * picture->height() * 4 / 1024));
    return shown;
}
