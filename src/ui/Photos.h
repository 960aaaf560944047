#pragma once
#include <QCache>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

// A person's photo as every window finds and reads it. The path comes from
// the database, where anything may stand: a FIFO or a terminal would hold
// the one thread of the program in its read, a folder or a device is no
// picture, and a file of hundreds of megabytes would cost seconds. Only a
// regular file (links followed) within kLargestFile is ever opened, and
// that is told from the file's status alone.
namespace Photos {

inline constexpr qint64 kLargestFile = 64LL * 1024 * 1024;

// The file a stored path names: a relative one, a bare file name too,
// lies in the program folder.
QString locate(const QString& stored);

// The picture in `file`, reduced to fit within `bound` (a large JPEG is
// decoded at the reduced size), null when the file holds none; nothing
// when the file may not be read.
std::optional<QImage> read(const QString& file, const QSize& bound);

}  // namespace Photos

// The photos a window has shown, each read and scaled once and kept while
// the window lasts, within a budget of memory (a busy door sees many
// people): the next pass of a person costs no file read.
class PhotoCache {
public:
    // Photos are kept at most the size of the screen.
    PhotoCache();

    // The picture of a stored path and the file it was read from; a null
    // picture when there is none to show. A file once read is not read
    // again, even when it held no picture; a path that led to no file
    // that may be read is looked at again, as it may be mended meanwhile.
    struct Shown {
        QPixmap picture;
        QString file;
    };
    Shown picture(const QString& stored);

private:
    QSize bound_;
    QCache<QString, QPixmap> pictures_;
};
