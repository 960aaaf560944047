#pragma once
#include "support/OpenWatch.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A photo path of one kind in a test's program folder, and whether the
// program opened what it leads to. A FIFO or a terminal that the program
// opens would hold it for good: it is let go, and the test fails instead
// of hanging.
class PhotoPath {
public:
    enum Kind { BareName, Fifo, Terminal, Folder, Oversized };
    PhotoPath(const QString& folder, Kind kind);
    ~PhotoPath();
    QString stored;  // what 照片 holds
    bool opened() { return opened_ || (watch_ && !watch_->opened().isEmpty()); }

private:
    int master_ = -1;
    std::unique_ptr<OpenWatch> watch_;
    std::atomic<bool> stop_{false}, opened_{false};
    std::thread freer_;
};
