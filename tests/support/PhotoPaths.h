#pragma once
#include "support/OpenWatch.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A photo path of one kind in a test's program folder, as a personnel
// record may name it, and whether the program opened what it leads to.
// A FIFO or a terminal that the program opens would hold it for good: the
// path lets it go again, so such a test fails instead of hanging.
class PhotoPath {
public:
    enum Kind { Picture, BareName, Fifo, Terminal, Folder, Oversized };
    PhotoPath(const QString& folder, Kind kind);
    ~PhotoPath();

    QString stored() const { return stored_; }
    // Whether anything opened what the path leads to, a picture aside.
    bool opened();

private:
    Kind kind_;
    QString stored_;
    int master_ = -1;
    std::unique_ptr<OpenWatch> watch_;
    std::atomic<bool> stop_{false}, opened_{false};
    std::thread freer_;
};
