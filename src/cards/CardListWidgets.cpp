/*
 * Shows a card run's count with a stop button, acting as the run's sink. begin arms the stop,
 * advance updates the count and lets events run so a stop click is seen, and finish disarms it and
 * marks a stopped run. Helpers read the chosen controller addresses from a list and reset limit
 * pickers.
 */
#include "cards/CardListWidgets.h"

#include "cards/CardLists.h"
#include "db/Clock.h"
#include "doors/LineDoubt.h"
#include "ui/Prompter.h"
#include "ui/DateTimeBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CardRunProgress::CardRunProgress(QWidget* parent)
    : QWidget(parent), text_(new QLabel(this)), stopButton_(new QPushButton(QStringLiteral("停止"), this))
{
    setObjectName(QStringLiteral("RunProgress"));
    text_->setObjectName(QStringLiteral("RunText"));
    stopButton_->setObjectName(QStringLiteral("CmdStop"));
    stopButton_->setAutoDefault(false);
    stopButton_->setEnabled(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text_, 1);
    row->addWidget(stopButton_);
    // The click only sets stop_; the run sees it at its next advance, between two cards.
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        stop_ = true;
        stopButton_->setEnabled(false);
        text_->setText(text_->text() + QStringLiteral("  正在停止…"));
    });
}

void CardRunProgress::begin(int total)
{
    total_ = total;
    stop_ = false;
    stopButton_->setEnabled(true);
    text_->setText(QStringLiteral("第 0 / %1 张").arg(total_));
}

bool CardRunProgress::advance(int done)
{
    text_->setText(QStringLiteral("第 %1 / %2 张").arg(done).arg(total_));
    // Events are processed here so a stop click can be delivered during the run.
    QCoreApplication::processEvents();
    return !stop_;
}

void CardRunProgress::exchanging(bool on)
{
    // Calls must pair: each true pushes an override cursor and each false pops one.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CardRunProgress::answeredTwice(int address)
{
    Prompt::exclaim(window(), LineDoubts::twoAnswers(address));
}

void CardRunProgress::finish()
{
    stopButton_->setEnabled(false);
    // The stopping note is removed before the stopped note is added, so the last count stays in
    // the text.
    if (stop_)
        text_->setText(text_->text().remove(QStringLiteral("  正在停止…")) + QStringLiteral("  已停止"));
}

namespace CardListBoxes {

QList<int> selectedAddresses(const QListWidget* list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) {
            // An entry that does not parse is skipped, so the result can be shorter than the
            // selection.
            if (const std::optional<int> a = CardLists::parseAddress(list->item(i)->text()))
                out.append(*a);
        }
    }
    return out;
}

void resetPickers(DateBox* const (&dates)[2], QComboBox* const (&weekdays)[2], TimeBox* const (&times)[2])
{
    const QDate today = Clock::today();
    for (int i = 0; i < 2; ++i) {
        dates[i]->setDate(today);
        // Index -1 leaves the combo with no weekday chosen.
        weekdays[i]->setCurrentIndex(-1);
        times[i]->setTime(QTime(0, 0));
    }
}

}  // namespace CardListBoxes
