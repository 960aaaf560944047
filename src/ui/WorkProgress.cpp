/*
 * Shows a modal progress window for work that holds the interface thread, and drops input for as
 * long as that work lasts. The hold starts with the object; report() builds the window on its
 * first call after delay() has passed, then repaints on every call. Only stoppable work points the
 * hold's filter at its window, so 取消 and Escape reach it; destruction deletes the window before
 * the hold ends.
 */
#include "ui/WorkProgress.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// One delay for every WorkProgress: setDelayMs() also changes it for objects already counting.
int& delay()
{
    // Shorter work is over before a window could be read.
    static int ms = 400;
    return ms;
}
}  // namespace

// held_ keeps the address of open_, still null, so input is dropped from here on and the window is
// let through once report() fills open_.
WorkProgress::WorkProgress(QWidget* parent, const QString& text, Stop stop)
    : parent_(parent), text_(text), stop_(stop), held_(&open_)
{
    clock_.start();
}

WorkProgress::~WorkProgress()
{
    // held_, declared last, is destroyed after this body: its closing paint() finds open_ already
    // null, so input queued for the deleted window is dropped too.
    delete window_;
}

int WorkProgress::delayMs()
{
    return delay();
}

void WorkProgress::setDelayMs(int ms)
{
    delay() = ms;
}

int WorkProgress::value() const
{
    return bar_ ? bar_->value() : 0;
}

void WorkProgress::setText(const QString& text)
{
    text_ = text;
    if (label_ && !stopped_)
        label_->setText(text);
}

bool WorkProgress::report(int permille)
{
    if (!window_) {
        if (clock_.elapsed() < delay())
            return !stopped_;
        // No close button: work that cannot be stopped cannot be left half
        // done, and other work stops through its 取消.
        window_ = new QDialog(parent_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window_->setObjectName(QStringLiteral("WorkProgress"));
        window_->setWindowTitle(QApplication::applicationDisplayName());
        window_->setWindowModality(Qt::ApplicationModal);
        label_ = new QLabel(text_, window_);
        bar_ = new QProgressBar(window_);
        bar_->setRange(0, 1000);
        bar_->setMinimumWidth(320);
        auto* layout = new QVBoxLayout(window_);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        if (stop_ == Stop::Allowed) {
            auto* cancel = new QPushButton(QStringLiteral("取消"), window_);
            cancel->setObjectName(QStringLiteral("WorkProgressCancel"));
            layout->addWidget(cancel, 0, Qt::AlignRight);
            auto stop = [this, cancel] {
                stopped_ = true;
                cancel->setEnabled(false);
                label_->setText(QStringLiteral("正在停止…"));
            };
            QObject::connect(cancel, &QPushButton::clicked, window_, stop);
            // Escape rejects the window: it stays, and the work stops.
            QObject::connect(window_, &QDialog::rejected, window_, [this, stop] {
                stop();
                window_->show();
            });
            // Only stoppable work sets this; otherwise even the progress window gets no keys or
            // clicks.
            open_ = window_;
        }
        window_->show();
    }
    // A bar that moves to and fro while the share done is unknown.
    bar_->setRange(0, permille < 0 ? 0 : 1000);
    // The range is reset on each call: report(-1) shows motion, and a later report(1500) shows
    // 1000.
    if (permille >= 0)
        bar_->setValue(std::clamp(permille, 0, 1000));
    HeldInput::paint();
    return !stopped_;
}

class HeldInput::Filter : public QObject {
public:
    explicit Filter(const QPointer<QWidget>* open) : open_(open) {}
    bool eventFilter(QObject* target, QEvent* event) override
    {
        // Events aimed at a widget of the open window pass; any other input event is swallowed,
        // and non-input events go on.
        if (open_ && *open_) {
            auto* w = qobject_cast<QWidget*>(target);
            if (w && w->window() == open_->data())
                return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }

private:
    const QPointer<QWidget>* open_;
};

HeldInput::HeldInput(const QPointer<QWidget>* open) : filter_(std::make_unique<Filter>(open))
{
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

HeldInput::~HeldInput()
{
    // Runs while the filter is still installed, so input made during the work is dropped now
    // instead of delivered after.
    paint();
    QCoreApplication::instance()->removeEventFilter(filter_.get());
}

void HeldInput::paint()
{
    // Without ExcludeUserInputEvents: excluded input is only deferred, and
    // would be delivered once the work is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
}
