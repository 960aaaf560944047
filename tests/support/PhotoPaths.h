#pragma once
#include "support/OpenWatch.h"

#include <QSemaphore>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A photo path of one kind in a test's program folder, and whether the
// program opened what it leads to. A FIFO or a terminal that the program
// opens would hold it for good: it is let go, and the test fails instead
// of hanging. A held photo is a picture whose read waits, as on a share
// that does not answer, until the test lets it go.
class PhotoPath {
public:
    enum Kind { BareName, Fifo, Terminal, Folder, Oversized, Held };
    PhotoPath(const QString& folder, Kind kind);
    // A test's table: a column "kind" and a row of each.
    static void addRows();
    ~PhotoPath();
    QString stored;  // what 照片 holds
    bool opened() { return opened_ || (watch_ && !watch_->opened().isEmpty()); }
    // Lets the held reads go.
    void release() { gate_->release(1 << 20); }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
    int master_ = -1;
    std::unique_ptr<OpenWatch> watch_;
    std::atomic<bool> stop_{false}, opened_{false};
    std::thread freer_;
};
