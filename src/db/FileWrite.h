#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;

// The one way the program writes a file of its own making (the monthly
// sheet's remarks, SysInf.ini, a PDF, the spool file and its rejects); the
// database and its copies go through SQLite instead. A write the disk
// refuses shows in one of three places: the write itself, the flush of
// what the device still buffers, or the sync to disk. Every one of them is
// checked, and until all have passed the file that was there stays as it
// was, byte for byte.
namespace FileWrite {

// Fills the device with the new content; false (with its own reason in
// `error`) throws the new content away.
using Filler = std::function<bool(QIODevice& out, QString* error)>;

// Replaces `file` by what `fill` writes: the new file appears complete or
// not at all. `error` says why it did not, in the operator's words.
bool replace(const QString& file, const Filler& fill, QString* error = nullptr);
bool replace(const QString& file, const QByteArray& content, QString* error = nullptr);

// Adds `bytes` at the end of `file` (made when missing) and forces them to
// disk. When any of it fails the file is cut back to the length it had, so
// that no half line is left for the next append to run into.
bool append(const QString& file, const QByteArray& bytes, QString* error = nullptr);

// Why a write on `device` failed: a full disk is named as such.
QString reason(const QFileDevice& device);

}  // namespace FileWrite
