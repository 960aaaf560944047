#pragma once
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A person's photo as every window finds and reads it. The path comes from
// the database, where anything may stand: a FIFO or a terminal would hold
// its reader for good, a folder or a device is no picture, and a file of
// hundreds of megabytes would cost seconds. Only a regular file (links
// followed) within kLargestFile is ever opened, and that is told from the
// file's status alone.
namespace Photos {

inline constexpr qint64 kLargestFile = 64LL * 1024 * 1024;

// The file a stored path names: a relative one, a bare file name too,
// lies in the program folder.
QString locate(const QString& stored);

// The picture in `file`, reduced to fit within `bound` (a large JPEG is
// decoded at the reduced size), null when the file holds none; nothing
// when the file may not be read.
std::optional<QImage> read(const QString& file, const QSize& bound);

// Called before a photo's file is looked at: a test stands a share that
// does not answer with a hold that waits.
void holdReads(std::function<void()> hold);

}  // namespace Photos

// The photos a window has shown, each read and scaled once and kept while
// the window lasts, within a budget of memory (a busy door sees many
// people): the next pass of a person costs no file read. A file is looked
// at and read away from the window's thread, as a path on a share that does
// not answer holds even the look at its status; a read that never ends
// holds nothing of the window, and the window never waits for it.
class PhotoCache : public QObject {
    Q_OBJECT
public:
    // Photos are kept at most the size of the screen.
    explicit PhotoCache(QObject* parent = nullptr);
    ~PhotoCache() override;

    // The picture of a stored path and the file it is read from, at once: a
    // null picture when there is none to show yet. A file not kept is read
    // (once at a time), and `arrived` tells when it is done: the picture, a
    // null one when the file held none or may not be read. A file
    // once read is not read again, even when it held no picture; a path that
    // led to no file that may be read is looked at again, as it may be
    // mended meanwhile.
    struct Shown {
        QPixmap picture;
        QString file;
        bool reading = false;
    };
    Shown picture(const QString& stored);

signals:
    void arrived(const QString& file, const QPixmap& picture);

private:
    struct Mailbox;
    void keep(const QString& file, const std::optional<QImage>& image);

    QSize bound_;
    QCache<QString, QPixmap> pictures_;
    QSet<QString> reading_;
    std::shared_ptr<Mailbox> mailbox_;
};
