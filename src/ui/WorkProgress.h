#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// Held while work keeps the interface thread busy. Keys and clicks made
// meanwhile are thrown away, not kept for later: a click on a greyed
// button would otherwise start the same work again once it is over, and
// any other could start other work on the database in the middle of this
// one. The last input still queued when the hold ends goes the same way.
class HeldInput {
public:
    // Input to `open` (a window of the work's own, once it exists) still
    // goes through.
    explicit HeldInput(const QPointer<QWidget>* open = nullptr);
    ~HeldInput();
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // Repaints and handles the window system's events; no timer, no serial
    // port, and input only to drop it.
    static void paint();

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

// A progress window for long work that holds the interface thread: a
// copy or a check of the database, a print. It appears only once the work
// has gone on for a moment, and goes with this object.
//
// While it lives, windows repaint but no timer and no serial port is
// handled, and keys and clicks are dropped (see HeldInput), but for the
// window's own 取消 (and Escape) when the work may be stopped.
class WorkProgress {
public:
    enum class Stop { No, Allowed };
    WorkProgress(QWidget* parent, const QString& text, Stop stop = Stop::No);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Takes how far the work has come, in thousandths (below 0 while that
    // is unknown); false once the operator has asked to stop.
    bool report(int permille);
    std::function<void(int)> sink()
    {
        return [this](int permille) { report(permille); };
    }
    std::function<bool(int)> goOn()
    {
        return [this](int permille) { return report(permille); };
    }
    // What the work is doing now.
    void setText(const QString& text);
    bool stopped() const { return stopped_; }

    // The window, once it has appeared.
    QDialog* window() const { return window_; }
    int value() const;

    // How long work runs before the window appears.
    static int delayMs();
    static void setDelayMs(int ms);

private:
    QPointer<QWidget> parent_;
    QString text_;
    QElapsedTimer clock_;
    QDialog* window_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QPointer<QWidget> open_;
    Stop stop_ = Stop::No;
    bool stopped_ = false;
    HeldInput held_;
};
