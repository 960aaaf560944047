/*
 * Makes one photo path of a given kind and tracks whether the program opened it. BareName and Held
 * write a 40x50 PNG and keep only its bare name. Held also hooks reads to wait on the shared
 * semaphore. The other kinds make a FIFO, a folder, an oversized file or a pseudo-terminal, and a
 * thread polls every 20 ms to free a reader stuck on them. The destructor unhooks reads, releases
 * the gate, stops and joins that thread, then closes the terminal.
 */
#include "support/PhotoPaths.h"

#include "ui/Photos.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QImage>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

PhotoPath::PhotoPath(const QString& folder, Kind kind)
{
    stored = QDir(folder).filePath(QStringLiteral("p.png"));
    QFile file(stored);
    if (kind == BareName || kind == Held) {
        QImage(40, 50, QImage::Format_RGB32).save(stored);
        stored = QStringLiteral("p.png");
        // On the window's thread nothing could let the read go: it waits a
        // while, and the test fails instead of hanging.
        if (kind == Held)
            Photos::holdReads([gate = gate_] {
                // This waits at most 3000 ms on the application's thread and without limit
                // elsewhere. The lambda holds its own copy of the shared pointer, so the semaphore
                // lives as long as the hook.
                gate->tryAcquire(1, QThread::currentThread() == QCoreApplication::instance()->thread() ? 3000 : -1);
            });
        return;
    }
    if (kind == Fifo)
        ::mkfifo(QFile::encodeName(stored).constData(), 0600);
    else if (kind == Folder)
        QDir(folder).mkdir(stored);
    else if (kind == Oversized && file.open(QIODevice::WriteOnly))
        file.resize(Photos::kLargestFile + 1);
    if (kind == Terminal) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        // For the terminal kind, the stored path is the terminal's slave device.
        stored = QString::fromLocal8Bit(::ptsname(master_));
    }
    watch_ = std::make_unique<OpenWatch>(QStringList{stored});
    // A reader waiting in the FIFO's open, or on the terminal, is let go.
    freer_ = std::thread([this, kind] {
        for (; !stop_; ::usleep(20000)) {
            // A non-blocking write open of a FIFO succeeds only while a reader has it open. So a
            // success shows that the program opened it, and it also frees a reader waiting in its
            // open.
            const int w = kind == Fifo ? ::open(QFile::encodeName(stored).constData(), O_WRONLY | O_NONBLOCK) : -1;
            // Once set, the flag stays set.
            opened_ = opened_ || w >= 0 || (kind == Terminal && !watch_->opened().isEmpty());
            if (w >= 0)
                ::close(w);
            // Closing the master ends a read waiting on the slave.
            if (opened_ && master_ >= 0)
                ::close(std::exchange(master_, -1));
        }
    });
}

void PhotoPath::addRows()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("bare name, in the program folder") << int(BareName);
    QTest::newRow("FIFO") << int(Fifo);
    QTest::newRow("terminal") << int(Terminal);
    QTest::newRow("folder") << int(Folder);
    QTest::newRow("oversized") << int(Oversized);
    QTest::newRow("held, as on a share that does not answer") << int(Held);
}

PhotoPath::~PhotoPath()
{
    // The hook is cleared before the release, so no later read waits.
    Photos::holdReads(nullptr);
    release();
    // The flag ends the poll loop within one 20 ms sleep, so the join below returns.
    stop_ = true;
    if (freer_.joinable())
        freer_.join();
    if (master_ >= 0)
        ::close(master_);
}
