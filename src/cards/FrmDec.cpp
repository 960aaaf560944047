/*
 * A dialog that takes cards off controllers in one of three modes: one card from chosen addresses,
 * every card of one address, or every card of a department's holders on chosen addresses. The
 * constructor fills the pick lists from the database once. remove() runs under an ExchangeGuard
 * and dispatches on the checked option. byCard, byController and byDepartment check the input and
 * build the list of address and card pairs. run() passes that list to CardRuns::removeCards, with
 * an answer callback that reports each pair through reportFailure or a message and decides whether
 * the run goes on. A box that needs correcting is recorded in focusAfter_ and focused only after
 * the guarded block.
 */
#include "cards/FrmDec.h"

#include "ui/BoxNames.h"
#include "ui/TypedInput.h"

#include "cards/CardListWidgets.h"
#include "cards/CardRuns.h"
#include "db/Clock.h"
#include "db/NumberText.h"
#include "session/Session.h"
#include "ui/ExchangeGuard.h"
#include "ui/LineWords.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

FrmDec::FrmDec(QWidget* parent) : LineDialog(parent)
{
    setObjectName(QStringLiteral("FrmDec"));
    setWindowTitle(QStringLiteral("压缩卡机"));

    Frame1 = new QGroupBox(QStringLiteral("选择要删除的部门、卡号、地址"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Option1 = new QRadioButton(QStringLiteral("卡号"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    kh = new QComboBox(Frame1);
    kh->setObjectName(QStringLiteral("kh"));
    TypedInput::digitsOnly(kh);
    Option2 = new QRadioButton(QStringLiteral("地址"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    dz = new QComboBox(Frame1);
    dz->setObjectName(QStringLiteral("dz"));
    TypedInput::digitsOnly(dz);
    Option3 = new QRadioButton(QStringLiteral("大厦"), Frame1);
    Option3->setObjectName(QStringLiteral("Option3"));
    bm = new QComboBox(Frame1);
    bm->setObjectName(QStringLiteral("bm"));
    TypedInput::typedOnly(bm);
    auto* modes = new QGridLayout(Frame1);
    modes->addWidget(Option1, 0, 0);
    modes->addWidget(kh, 0, 1);
    modes->addWidget(Option2, 1, 0);
    modes->addWidget(dz, 1, 1);
    modes->addWidget(Option3, 2, 0);
    modes->addWidget(bm, 2, 1);
    BoxNames::after(kh, Option1);
    BoxNames::after(dz, Option2);
    BoxNames::after(bm, Option3);
    modes->setColumnStretch(1, 1);

    Frame5 = new QGroupBox(QStringLiteral("选择要删除的地址"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Ldr = new QListWidget(Frame5);
    Ldr->setObjectName(QStringLiteral("Ldr"));
    // Extended selection lets the operator pick several target addresses, which byCard and
    // byDepartment read through selectedTargets.
    Ldr->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* Frame9 = new QFrame(Frame5);
    Frame9->setObjectName(QStringLiteral("Frame9"));
    Frame9->setFrameShape(QFrame::StyledPanel);
    Label12 = new QLabel(QStringLiteral("Shift+◆Shift+□Ctrl+◆Ctrl+□进行多项选择"), Frame9);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setWordWrap(true);
    (new QVBoxLayout(Frame9))->addWidget(Label12);
    auto* targets = new QVBoxLayout(Frame5);
    targets->addWidget(Ldr, 1);
    targets->addWidget(Frame9);

    Command1 = new QPushButton(QStringLiteral("删除"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // With autoDefault off, no button becomes the dialog's default when focused, so Return typed
    // in a box does not press a button by itself. eventFilter moves focus to Command1 instead.
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    progress_ = new CardRunProgress(this);

    auto* left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    left->addLayout(buttons);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(Frame5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(Label1);
    layout->addWidget(progress_);
    setMinimumSize(460, 320);
    // Tab from the card box goes straight to Command1.
    setTabOrder(kh, Command1);

    QSqlDatabase db = Session::db();
    bm->addItems(Prompt::toldIfFailed(this, CardLists::peopleDepartments(db)));
    kh->addItems(Prompt::toldIfFailed(this, CardLists::issuedCards(db)));
    // One read of the issued addresses fills both dz and the target list Ldr, so both show only
    // addresses that faka holds.
    const QStringList addresses = Prompt::toldIfFailed(this, CardLists::issuedAddresses(db));
    dz->addItems(addresses);
    Ldr->addItems(addresses);
    // Index -1 leaves every box empty at the start. The filter goes on the box and on its line
    // edit because focus and key events can arrive at either.
    for (QComboBox* box : {kh, dz, bm}) {
        box->setCurrentIndex(-1);
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    // Card mode is checked at the start.
    Option1->setChecked(true);

    // Picking a card from the list, not typing one, preselects the controllers that hold it.
    connect(kh, &QComboBox::activated, this, [this] { markHolders(); });
    connect(kh, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // A whole card number typed: the removal is the next step.
        if (text.trimmed().size() >= 6 && kh->hasFocus())
            QTimer::singleShot(0, Command1, qOverload<>(&QWidget::setFocus));
    });
    connect(Command1, &QPushButton::clicked, this, &FrmDec::remove);
    connect(Command2, &QPushButton::clicked, this, &FrmDec::close);
}

FrmDec::~FrmDec() = default;

bool FrmDec::eventFilter(QObject* watched, QEvent* event)
{
    // Maps a box's line edit back to the box itself; any other object gives null.
    auto boxOf = [&](QObject* o) -> QComboBox* {
        for (QComboBox* b : {kh, dz, bm}) {
            if (o == b || o == b->lineEdit())
                return b;
        }
        return nullptr;
    };
    QComboBox* box = boxOf(watched);
    // Focus entering a box checks its radio button, so remove() acts on the box last used.
    if (box && event->type() == QEvent::FocusIn)
        (box == kh ? Option1 : box == dz ? Option2 : Option3)->setChecked(true);
    if (box == kh && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter in the card box is consumed and moves focus to Command1, so it never
        // reaches the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Command1->setFocus();
            return true;
        }
        // A whole card number is in the box: a further digit is dropped,
        // as it always was, and the removal is the next step. Typing over
        // a selection replaces it.
        const QString typed = key->text();
        if (typed.size() == 1 && typed.at(0).isDigit() && !kh->lineEdit()->hasSelectedText() &&
            kh->currentText().trimmed().size() >= 6) {
            Command1->setFocus();
            return true;
        }
    }
    return LineDialog::eventFilter(watched, event);
}

void FrmDec::markHolders()
{
    // Clearing first means only the holders of the current card stay selected; targets picked by
    // hand before are dropped.
    Ldr->clearSelection();
    const QList<int> holders = Prompt::toldIfFailed(this, CardLists::holdersOf(Session::db(), kh->currentText()));
    for (int i = 0; i < Ldr->count(); ++i) {
        // Each item's trimmed text is read back as a whole number and compared with the holder
        // addresses.
        if (holders.contains(Ldr->item(i)->text().trimmed().toInt()))
            Ldr->item(i)->setSelected(true);
    }
}

QList<int> FrmDec::selectedTargets() const
{
    return CardListBoxes::selectedAddresses(Ldr);
}

void FrmDec::remove()
{
    // focusAfter_ is set by a mode function on bad input. It is applied only after the block ends,
    // once the guard over working_ and the listed widgets has gone out of scope.
    focusAfter_ = nullptr;
    {
        ExchangeGuard guard(working_, {Frame1, Frame5, Command1, Command2});
        // The checked option picks the mode; eventFilter keeps it in step with the box that last
        // had focus.
        if (Option1->isChecked())
            byCard();
        else if (Option2->isChecked())
            byController();
        else if (Option3->isChecked())
            byDepartment();
    }
    if (focusAfter_)
        focusAfter_->setFocus();
}

bool FrmDec::reportFailure(Mode mode, PairOutcome outcome, int address, const QString& card,
                           const QList<int>& notAsked)
{
    // Returns whether the run goes on. Done and NotHeld go on silently, and Refused goes on after
    // a message. A database failure always stops, and its message lists notAsked, the controllers
    // the run leaves untouched.
    switch (outcome) {
    case PairOutcome::Done:
    case PairOutcome::NotHeld: return true;
    case PairOutcome::Refused:
        Prompt::exclaim(this, QStringLiteral("卡号%1不能写成删除命令，没有发送！").arg(card));
        return true;
    case PairOutcome::DatabaseFailed:
        // The controller has let the card go; only the database still
        // lists it there, so the operator must know which controller.
        Prompt::exclaim(this, QStringLiteral("地址%1的控制器已删除卡号%2，但数据库没有写入，请检查数据库！")
                                      .arg(address)
                                      .arg(card) +
                                  Prompt::notAskedText(notAsked));
        return false;
    case PairOutcome::ReadFailed:
        Prompt::exclaim(this, QStringLiteral("读不出地址%1的发卡记录，卡号%2没有删除，请检查数据库！").arg(address).arg(card) +
                                  Prompt::notAskedText(notAsked));
        return false;
    default:
        // Refused the line, every further pair would be refused too.
        if (outcome == PairOutcome::PortNotOpen && LineWords::heldByAnotherWindow(Session::lineParams())) {
            Prompt::exclaim(this, LineWords::portNotOpen(Session::lineParams()));
            return false;
        }
        // For the remaining line outcomes, the message tells whether the controller may have acted
        // (a doubt), whether nothing went out (NotSent), or gives a plain failure.
        if (const std::optional<CardDoubt> doubt = CardLists::doubtOf(outcome))
            Prompt::exclaim(this, CardDoubts::message(*doubt, CardChange::Removed, address, card));
        else if (outcome == PairOutcome::NotSent)
            Prompt::exclaim(this, CardDoubts::notSent(address, card));
        else if (mode == Mode::Card)
            Prompt::exclaim(this, QStringLiteral("通讯出错，删除失败！"));
        else  // in a run over many pairs, where it stopped
            Prompt::exclaim(this, QStringLiteral("地址%1的门禁控制器通讯出错，卡号%2删除失败！").arg(address).arg(card));
        // A line failure stops a controller or department run, but lets a card run go on to its
        // next address.
        return mode == Mode::Card;
    }
}

void FrmDec::run(Mode mode, const QList<CardRuns::CardAt>& pairs)
{
    // The answer never asks for Retry, so each pair is sent once. Card mode shows a box for each
    // removed address, while the other modes only update Label1. NotHeld is told only in card
    // mode; elsewhere it passes silently through reportFailure.
    const RunResult r = CardRuns::removeCards(
        *port(), Session::lineParams(), Session::db(), pairs, Clock::today(), *progress_, [&](const RunPair& p) {
            if (p.outcome == PairOutcome::Done && mode == Mode::Card)
                Prompt::exclaim(this, p.card + QStringLiteral("已从地址为") + QString::number(p.address) +
                                          QStringLiteral("的门中删除"));
            else if (p.outcome == PairOutcome::Done)
                Label1->setText(mode == Mode::Controller
                                    ? p.card + QStringLiteral("已从地址为 ") + QString::number(p.address) +
                                          QStringLiteral(" 的门上删除!")
                                    : p.card + QStringLiteral("已从 ") + QString::number(p.address) +
                                          QStringLiteral(" 号门上删除！"));
            else if (p.outcome == PairOutcome::NotHeld && mode == Mode::Card)
                Prompt::inform(this, QStringLiteral("此卡没有该门的发卡记录！"));
            else if (!reportFailure(mode, p.outcome, p.address, p.card, p.notAsked))
                return RunStep::Stop;
            return RunStep::Next;
        });
    // A stopped controller or department run reports the counts: a stop after one of three pairs
    // shows total 3 and done 1. A card run gets no summary at all.
    if (r.end == RunEnd::Stopped && mode != Mode::Card)
        Prompt::exclaim(this, QStringLiteral("已停止：%1张卡中已确认删除%2张。").arg(r.total).arg(r.done));
    else if (mode != Mode::Card)
        Prompt::inform(this, mode == Mode::Controller ? QStringLiteral("删除完毕！") : QStringLiteral("部门删除完毕！"));
}

void FrmDec::byCard()
{
    const QString card = kh->currentText().trimmed();
    if (card.isEmpty()) {
        Prompt::inform(this, QStringLiteral("请选择卡号！"));
        // Bad input records the box for focus. A missing target selection only beeps and warns,
        // leaving focus where it is.
        focusAfter_ = kh;
        return;
    }
    if (!NumberText::isCardNumber(card)) {
        Prompt::inform(this, QStringLiteral("卡号必须是6位自然数！"));
        focusAfter_ = kh;
        return;
    }
    const QList<int> targets = selectedTargets();
    if (targets.isEmpty()) {
        QApplication::beep();
        Prompt::exclaim(this, QStringLiteral("请选择目标门号！"));
        return;
    }
    QList<CardRuns::CardAt> pairs;
    // One pair for each selected address, all with the same card: card X on targets 3 and 7 gives
    // (3, X), then (7, X).
    for (int address : targets)
        pairs.append({address, card});
    run(Mode::Card, pairs);
}

void FrmDec::byController()
{
    // Empty text is checked before parsing, so it gets its own message.
    if (dz->currentText().trimmed().isEmpty()) {
        Prompt::inform(this, QStringLiteral("请选择地址！"));
        focusAfter_ = dz;
        return;
    }
    const std::optional<int> address = CardLists::parseAddress(dz->currentText());
    if (!address) {
        Prompt::inform(this, QStringLiteral("地址必须是0到99的整数！"));
        focusAfter_ = dz;
        return;
    }
    const std::optional<QStringList> cards = CardLists::cardsOn(Session::db(), *address);
    // A failing read ends before any send. An empty list returns silently, with no summary.
    if (!cards)
        return Prompt::exclaim(this, QStringLiteral("读不出发卡记录，没有删除任何卡，请检查数据库！"));
    QList<CardRuns::CardAt> pairs;
    for (const QString& card : *cards)
        pairs.append({*address, card});
    if (pairs.isEmpty())
        return;
    run(Mode::Controller, pairs);
}

void FrmDec::byDepartment()
{
    const QString department = bm->currentText().trimmed();
    if (department.isEmpty()) {
        Prompt::inform(this, QStringLiteral("请选择部门!"));
        focusAfter_ = bm;
        return;
    }
    const QList<int> targets = selectedTargets();
    // The targets are checked before the database is read.
    if (targets.isEmpty()) {
        QApplication::beep();
        Prompt::exclaim(this, QStringLiteral("请选择删除门号!"));
        return;
    }
    const std::optional<QStringList> cards = CardLists::cardsOfDepartment(Session::db(), department);
    if (!cards)
        return Prompt::exclaim(this, QStringLiteral("读不出发卡记录，没有删除任何卡，请检查数据库！"));
    if (cards->isEmpty())
        return;
    // Pairs go card by card: cards A and B on targets 1 and 2 give (1, A), (2, A), (1, B), (2, B),
    // so each card is taken off every chosen controller before the next card starts.
    QList<CardRuns::CardAt> pairs;
    for (const QString& card : *cards) {
        for (int address : targets)
            pairs.append({address, card});
    }
    run(Mode::Department, pairs);
}
