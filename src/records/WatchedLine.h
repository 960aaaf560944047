#pragma once
#include "link/LineClock.h"

#include <QObject>
#include <QString>

#include <chrono>

class LinePort;

// The line as the guard watching it must know it. A watching window holds
// its port from opening to closing and would otherwise go on looking
// alive while it watches nothing: the device may fail under it (it is
// then opened again every few seconds, on the line's clock, until it is
// back) or bytes may never stop coming (no answer can be told from them,
// and the watch keeps asking). The watcher polling on the port asks
// usable() at every tick and reports what it heard.
class WatchedLine : public QObject {
    Q_OBJECT
public:
    enum class State { Working, Lost, Disturbed };
    static constexpr std::chrono::milliseconds kReopenEvery{2000};

    explicit WatchedLine(LinePort& port, QObject* parent = nullptr);

    State state() const { return state_; }
    // What the window says of it, naming port `portNo`: empty while it works
    // as it did from the start.
    QString text(int portNo) const;

    // False while the device is lost; the first call that finds it so
    // reports the loss and starts opening it again.
    bool usable();
    // The port gave up waiting for a quiet line (true), or an answer came
    // clean (false).
    void heard(bool disturbed);
    void stop() { reopen_.stop(); }

signals:
    void changed();

private:
    void set(State state);
    void reopen();

    LinePort& port_;
    LineTimer reopen_;
    State state_ = State::Working;
    bool back_ = false;  // the device came back after it was lost, and nothing happened since
};
