/*
 * A dialog that clears the door controller at one chosen address and writes every issued card for
 * that address back into it. After a run, the controller's list matches the issued-card table.
 * start checks that an address is chosen and passes its number to resend. resend runs
 * CardRuns::resend over the line. A sink drives this window's bar and sent count alongside the
 * shared CardRunProgress, and a per-card callback decides whether to go on, retry or stop. The way
 * the run ends, together with its counts, then picks the closing message.
 */
#include "cards/FrmFKZL.h"

#include "cards/CardListWidgets.h"
#include "cards/CardLists.h"
#include "cards/CardRuns.h"
#include "db/DoorAddresses.h"
#include "session/Session.h"
#include "ui/BoxNames.h"
#include "ui/LineWords.h"
#include "ui/ExchangeGuard.h"
#include "ui/InputFilters.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

FrmFKZL::FrmFKZL(QWidget* parent) : LineDialog(parent)
{
    setObjectName(QStringLiteral("FrmFKZL"));
    setWindowTitle(QStringLiteral("发卡信息重整"));

    Label1 = new QLabel(QStringLiteral("请选择地址:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(100);
    InputFilters::pickOnly(Combo1);
    Label2 = new QLabel(QStringLiteral("提示：此项操作将重新清理门禁控制器，使得控制器"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("的开门名单与发卡库相符。"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("已发卡数："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label1->setBuddy(Combo1);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label4->setBuddy(Text1);
    // Text1 only shows the number of cards confirmed written in the current run. The per-card
    // callback sets it, and the sink's begin clears it.
    Text1->setReadOnly(true);
    Text1->setMaximumWidth(90);
    PrgBar = new QProgressBar(this);
    PrgBar->setObjectName(QStringLiteral("PrgBar"));
    PrgBar->setTextVisible(false);
    // The bar stays hidden until a run begins. begin shows it, and the closing part of resend
    // hides it again after a finished run.
    PrgBar->setVisible(false);
    Command1 = new QPushButton(QStringLiteral("开始"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    progress_ = new CardRunProgress(this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Combo1);
    top->addStretch(1);
    auto* count = new QHBoxLayout;
    count->addWidget(Label4);
    count->addWidget(Text1);
    count->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addWidget(Line1);
    layout->addLayout(count);
    layout->addWidget(PrgBar);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    setMinimumWidth(400);

    // Each address is listed as its decimal text, with the integer kept as item data for start to
    // read back. Setting the index to -1 means nothing is chosen at first.
    for (int a : Prompt::toldIfFailed(this, DoorAddresses::list(Session::db())))
        Combo1->addItem(QString::number(a), a);
    Combo1->setCurrentIndex(-1);

    connect(Command1, &QPushButton::clicked, this, &FrmFKZL::start);
    connect(Command2, &QPushButton::clicked, this, &FrmFKZL::close);
    BoxNames::fromLabels(this);
}

FrmFKZL::~FrmFKZL() = default;

namespace {

// Why a stored row cannot go into a controller: its numbers, or a limit
// that does not fit the AddCard frame.
QString refusalText(const FakaRow& row)
{
    // Checks run in order: the physical and card numbers first, then each lock mode, which must be
    // 0 to 3. A row that passes both checks is reported as having bad opening weekdays.
    if (!CardNumbers::paddedPhysical(row.physical) || !CardNumbers::isCardNumber(row.card))
        return QStringLiteral("卡号%1的卡号或物理卡号不能写入控制器，没有发送！").arg(row.card);
    const auto badMode = [](int m) { return m < 0 || m > 3; };
    if (badMode(row.limits.lock1Mode) || badMode(row.limits.lock2Mode))
        return QStringLiteral("卡号%1的通行方式不对，不能写入控制器，没有发送！").arg(row.card);
    return QStringLiteral("卡号%1的开门星期不对，不能写入控制器，没有发送！").arg(row.card);
}

}  // namespace

void FrmFKZL::start()
{
    // The index test catches the unchosen start, and the trimmed-text test catches a blank item.
    if (Combo1->currentIndex() < 0 || Combo1->currentText().trimmed().isEmpty()) {
        Prompt::inform(this, QStringLiteral("请先选择地址!"));
        Combo1->setFocus();
        return;
    }
    // The address sent is the item's integer data, not its text.
    resend(Combo1->currentData().toInt());
    Command2->setFocus();
}

void FrmFKZL::resend(int address)
{
    using End = CardRuns::ResendResult::End;
    ExchangeGuard guard(working_, {Combo1, Command1, Command2});
    // The bar and the count of the window's own, beside the run's line.
    struct Bar : CardRunSink {
        FrmFKZL& w;
        explicit Bar(FrmFKZL& window) : w(window) {}
        void begin(int total) override
        {
            w.PrgBar->setVisible(true);
            // For example, a total of 4 gives a range of 0 to 400. Each confirmed card adds 100,
            // so after 3 cards the bar stands at 300, which is three quarters full.
            w.PrgBar->setRange(0, 100 * total);
            w.PrgBar->setValue(0);
            w.sent_ = 0;
            w.Text1->clear();
            w.progress_->begin(total);
        }
        bool advance(int done) override { return w.progress_->advance(done); }
        void finish() override { w.progress_->finish(); }
        void exchanging(bool on) override { w.progress_->exchanging(on); }
        void answeredTwice(int address) override { w.progress_->answeredTwice(address); }
    } bar(*this);
    const CardRuns::ResendResult r =
        CardRuns::resend(*port(), Session::lineParams(), Session::db(), address, bar, [this](const RunPair& pair) {
            // The callback's answer steers the run: Next moves on to the following card, Retry
            // sends the same card again, and Stop ends the run.
            switch (pair.outcome) {
            case PairOutcome::Done:
                PrgBar->setValue(PrgBar->value() + 100);
                Text1->setText(QString::number(++sent_));
                return RunStep::Next;
            // Unreadable and refused rows are reported and skipped, and they count toward neither
            // sent_ nor the bar.
            case PairOutcome::NotHeld:
                Prompt::exclaim(this, QStringLiteral("卡号%1的发卡记录无法读取，没有发送！").arg(pair.card));
                return RunStep::Next;
            case PairOutcome::Refused:
                Prompt::exclaim(this, refusalText(*pair.row));
                return RunStep::Next;
            default:
                // Heard, the controller may hold the card already; sending it again does no harm.
                const std::optional<CardDoubt> doubt = CardLists::doubtOf(pair.outcome);
                // When the outcome has a known doubt, its cause is followed by a note that the
                // card may or may not be written. An unsent card gets CardDoubts::notSent's text,
                // and any other outcome gets a plain communication-failure line.
                const QString text = doubt ? CardDoubts::cause(*doubt, pair.address) +
                                                 QStringLiteral("，卡号%1可能已经写入，也可能没有。").arg(pair.card)
                                     : pair.outcome == PairOutcome::NotSent ? CardDoubts::notSent(pair.address, pair.card)
                                                                            : QStringLiteral("   通信故障!");
                // Only a Retry answer retries the card. Any other answer, including the default
                // Cancel, stops the run.
                return Prompt::ask(this, text, Prompter::Buttons::RetryCancel,
                                   Prompter::Icon::None, QStringLiteral("出错"), Prompter::Answer::Cancel)
                               == Prompter::Answer::Retry
                           ? RunStep::Retry
                           : RunStep::Stop;
            }
        });
    // Ends that come before any card is tried return here with their own message. Only Stopped and
    // Finished go on to the counts below.
    switch (r.end) {
    case End::PortNotOpen: Prompt::exclaim(this, LineWords::portNotOpen(Session::lineParams())); return;
    case End::ClearInDoubt:
        // Its holders may all be locked out now, while faka still lists them.
        Prompt::exclaim(this, LineDoubts::cause(*LineDoubts::of(r.cleared), address) +
                                  QStringLiteral("，该门禁控制器中的卡可能已经全部清除，也可能没有。"
                                                 "请重新重整，直到显示“重整成功！”为止！"));
        return;
    case End::NotCleared: Prompt::inform(this, QStringLiteral("通信故障！")); return;
    case End::Unreadable:
        Prompt::inform(this, QStringLiteral("地址%1的控制器已清空，但发卡信息无法读取，请重新重整！").arg(address));
        return;
    case End::NoCards: Prompt::inform(this, QStringLiteral("没有发卡信息！")); return;
    case End::Stopped:
    case End::Finished: break;
    }

    // Only echoes are counted: a controller that answered late may hold
    // more than these.
    const QString holds = QStringLiteral("地址%1的控制器已清空，其%2张卡中已确认写入%3张，请重新重整！")
                              .arg(address)
                              .arg(r.total)
                              .arg(r.sent);
    // A stopped run reports only the confirmed count and returns at once.
    if (r.end == End::Stopped) {
        Prompt::exclaim(this, holds);
        return;
    }
    // For example, with a total of 10, sending 10 is success. Sending 8 with 2 unsendable means
    // every gap is a refused or unreadable row. Sending 7 with 2 unsendable leaves one card lost
    // on the line, which counts as a failed exchange.
    if (r.sent == r.total) {
        Prompt::inform(this, QStringLiteral("重整成功！"));
        // sent_ is cleared only after full success. begin zeroes it again when the next run
        // starts.
        sent_ = 0;
    } else if (r.sent + r.unsendable == r.total) {
        // Sending again would skip the same rows: they need mending first.
        Prompt::exclaim(this, QStringLiteral("地址%1的控制器已清空，其%2张卡中已确认写入%3张；另%4张的发卡信息不能写入控制器，"
                                             "请先修改其发卡信息！")
                                  .arg(address)
                                  .arg(r.total)
                                  .arg(r.sent)
                                  .arg(r.unsendable));
    } else {
        // The failure line comes before the same confirmed-count text a stopped run shows.
        Prompt::exclaim(this, QStringLiteral("通讯失败!\n") + holds);
    }
    // The bar is filled and then hidden once a finished run has been reported.
    PrgBar->setValue(PrgBar->maximum());
    PrgBar->setVisible(false);
}
