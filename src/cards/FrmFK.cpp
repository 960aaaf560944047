/*
 * Runs a card-issuing window: it builds its controls at fixed positions, fills the card-number and
 * controller lists from the database, and filters keystrokes so each box takes only what its field
 * allows. Typing or picking a card number looks up its stored record and selection. Add, change
 * and delete first turn the inputs into a CardRequest checked for that command, then run one step
 * per selected controller through sendToDoors, which reports each step and stops at one that ends
 * the command. Reading a card sends the reader's address, taken from Cdk into
 * Session::ReaderAddress, over a port numbered in ComPort. The filling_ flag is set whenever the
 * window writes a control itself, so the change handlers don't react to it.
 */
#include "cards/FrmFK.h"

#include "db/DoorAddresses.h"
#include "ui/BoxNames.h"
#include "ui/DateTimeBoxes.h"
#include "ui/ControllerDates.h"
#include "ui/LineWords.h"
#include "ui/TypedInput.h"

#include "cards/CardListWidgets.h"

#include "db/Clock.h"
#include "db/NumberText.h"
#include "link/LinePort.h"
#include "session/Session.h"
#include "ui/BusyCursor.h"
#include "ui/ExchangeGuard.h"
#include "ui/Prompter.h"
#include "ui/Resize.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <limits>

namespace {

// Sunday first; a tweek index i becomes weekStart or weekEnd i+1 in request(), so Sunday is 1 and
// no choice (-1) is 0.
const QStringList kWeekdays = {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                               QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                               QStringLiteral("星期六")};
// A mode's index is its button id in lock1_ and lock2_, so checkedId() yields the mode number: 0
// for 进出 up to 3 for 禁止进出.
const QStringList kModes = {QStringLiteral("进出"), QStringLiteral("进门"), QStringLiteral("出门"),
                            QStringLiteral("禁止进出")};

// A right-aligned caption at a fixed place, owned by `parent`, so it is deleted with it.
QLabel* label(QWidget* parent, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Creates a T owned by `parent`, with an object name and fixed geometry; every named control of
// the window comes from here.
template <typename T>
T* control(QWidget* parent, const QString& name, const QRect& r)
{
    auto* c = new T(parent);
    c->setObjectName(name);
    c->setGeometry(r);
    return c;
}

// Only text of exactly one ASCII digit passes, so full-width digits or text of several characters
// count as no digit.
bool isDigitKey(const QKeyEvent* key)
{
    const QString t = key->text();
    return t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9';
}

// Keys that move focus or the cursor, Escape, and any Ctrl chord such as copy or paste; the
// filters let these reach the box whatever it holds.
bool isNavigation(const QKeyEvent* key)
{
    const int k = key->key();
    return k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Left || k == Qt::Key_Right ||
           k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Escape || k == Qt::Key_Up || k == Qt::Key_Down ||
           (key->modifiers() & Qt::ControlModifier);
}

}  // namespace

// Controls are built before load(), which fills Cdk, Tkh and dooraddr.
FrmFK::FrmFK(QWidget* parent) : LineDialog(parent), db_(Session::db())
{
    setObjectName(QStringLiteral("FrmFK"));
    setWindowTitle(QStringLiteral("卡操作"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinMaxButtonsHint);
    buildControls();
    load();
}

FrmFK::~FrmFK() = default;

void FrmFK::buildControls()
{
    // Geometry is laid out for this size; load() later scales it with the font and keeps
    // proportions.
    resize(770, 320);

    auto* info = control<QGroupBox>(this, QStringLiteral("Frame1"), QRect(8, 6, 332, 262));
    info->setTitle(QStringLiteral("基本信息"));
    QLabel* cardLabel = label(info, QStringLiteral("卡号："), QRect(6, 22, 76, 22));
    Tkh = control<QComboBox>(info, QStringLiteral("Tkh"), QRect(86, 22, 130, 22));
    TypedInput::digitsOnly(Tkh);
    cardLabel->setBuddy(Tkh);
    // Key presses on Tkh go through eventFilter first, which admits only digits, Backspace and
    // navigation.
    Tkh->installEventFilter(this);

    Option1[0] = control<QRadioButton>(info, QStringLiteral("Option1_0"), QRect(86, 50, 100, 20));
    Option1[0]->setText(QStringLiteral("键盘输入"));
    Option1[1] = control<QRadioButton>(info, QStringLiteral("Option1_1"), QRect(188, 50, 130, 20));
    Option1[1]->setText(QStringLiteral("从发卡机读入"));
    // Id 0 is keyboard entry, id 1 is the reader; the idToggled handler shows Command1 only while
    // the reader is chosen, which is why it starts hidden.
    inputMode_ = new QButtonGroup(this);
    inputMode_->addButton(Option1[0], 0);
    inputMode_->addButton(Option1[1], 1);
    Option1[0]->setChecked(true);

    QLabel* physicalLabel = label(info, QStringLiteral("* 物理卡号："), QRect(6, 76, 76, 22));
    tcard = control<QLineEdit>(info, QStringLiteral("tcard"), QRect(86, 76, 130, 22));
    TypedInput::digitsOnly(tcard);
    physicalLabel->setBuddy(tcard);
    tcard->installEventFilter(this);
    Command1 = control<QPushButton>(info, QStringLiteral("Command1"), QRect(222, 75, 100, 24));
    Command1->setText(QStringLiteral("读卡(&R)"));
    Command1->hide();

    QLabel* portLabel = label(info, QStringLiteral("串口号"), QRect(6, 104, 76, 22));
    ComPort = control<QComboBox>(info, QStringLiteral("ComPort"), QRect(86, 104, 54, 22));
    TypedInput::digitsOnly(ComPort);
    portLabel->setBuddy(ComPort);
    // The list offers ports 1 to 7; readCard still checks whatever text the box holds against
    // 1..32767.
    for (int i = 1; i <= 7; ++i)
        ComPort->addItem(QString::number(i));
    ComPort->setCurrentIndex(0);
    QLabel* readerLabel = label(info, QStringLiteral("发卡机地址"), QRect(144, 104, 74, 22));
    Cdk = control<QComboBox>(info, QStringLiteral("Cdk"), QRect(222, 104, 100, 22));
    TypedInput::digitsOnly(Cdk);
    readerLabel->setBuddy(Cdk);
    Cdk->installEventFilter(this);

    const QString holderCaptions[4] = {QStringLiteral("姓名："), QStringLiteral("职务："), QStringLiteral("大厦："),
                                       QStringLiteral("身份证：")};
    const char* holderNames[4] = {"Tname", "Tzhiwu", "Cdw", "tsfz"};
    QLineEdit** holderBoxes[4] = {&Tname, &Tzhiwu, &Cdw, &tsfz};
    for (int i = 0; i < 4; ++i) {
        // Rows sit 30 pixels apart from y 134, so the fourth box (身份证) lands at y 224.
        QLabel* l = label(info, holderCaptions[i], QRect(6, 134 + 30 * i, 76, 22));
        *holderBoxes[i] = control<QLineEdit>(info, QString::fromLatin1(holderNames[i]), QRect(86, 134 + 30 * i, 236, 22));
        TypedInput::storedText(*holderBoxes[i]);
        l->setBuddy(*holderBoxes[i]);
    }

    auto* addresses = control<QGroupBox>(this, QStringLiteral("Frame2"), QRect(346, 6, 112, 262));
    addresses->setTitle(QStringLiteral("选择地址"));
    dooraddr = control<QListWidget>(addresses, QStringLiteral("dooraddr"), QRect(8, 22, 96, 230));
    // Several controllers can be picked at once; request() sends every selected row, in list
    // order.
    dooraddr->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Ftime = control<QGroupBox>(this, QStringLiteral("Ftime"), QRect(464, 6, 298, 96));
    Ftime->setTitle(QStringLiteral("使用时间限制："));
    const QString arrow = QStringLiteral("→");
    const QStringList checks = {QStringLiteral("日期："), QStringLiteral("星期："), QStringLiteral("时间：")};
    for (int i = 0; i < 3; ++i) {
        Ch[i] = control<QCheckBox>(Ftime, QStringLiteral("Ch_%1").arg(i), QRect(8, 0, 64, 22));
        Ch[i]->setText(checks[i]);
    }
    // The weekday row stays hidden: a weekday limit is only carried over
    // from stored rows, never entered here.
    const int y[3] = {22, 90, 56};
    QLabel* arrows[3];
    // Rows go by y[]: the date row (Ch[0]) at 22, time (Ch[2]) at 56 and weekday (Ch[1]) at 90, so
    // the hidden weekday row is the bottom one and leaves no gap.
    for (int i = 0; i < 3; ++i) {
        Ch[i]->move(8, y[i]);
        arrows[i] = new QLabel(arrow, Ftime);
        arrows[i]->setGeometry(178, y[i], 14, 22);
    }
    for (int i = 0; i < 2; ++i) {
        ddate[i] = DateTimeBoxes::date(Ftime);
        ddate[i]->setObjectName(QStringLiteral("ddate_%1").arg(i));
        ddate[i]->setGeometry(i == 0 ? 72 : 192, 22, 104, 22);
        ControllerDates::bound(ddate[i]);
        tweek[i] = control<QComboBox>(Ftime, QStringLiteral("tweek_%1").arg(i), QRect(i == 0 ? 76 : 196, 90, 96, 22));
        tweek[i]->addItems(kWeekdays);
        // No weekday is chosen, so until a stored limit fills it request() gives 0 for it.
        tweek[i]->setCurrentIndex(-1);
        tweek[i]->hide();
        dtime[i] = DateTimeBoxes::time(Ftime, QStringLiteral("HH:mm"));
        dtime[i]->setObjectName(QStringLiteral("dtime_%1").arg(i));
        dtime[i]->setGeometry(i == 0 ? 76 : 196, 56, 96, 22);
        BoxNames::part(ddate[i], Ftime->title(), i == 0 ? QStringLiteral("开始日期") : QStringLiteral("结束日期"));
        BoxNames::part(dtime[i], Ftime->title(), i == 0 ? QStringLiteral("开始时间") : QStringLiteral("结束时间"));
        BoxNames::part(tweek[i], Ftime->title(), i == 0 ? QStringLiteral("开始星期") : QStringLiteral("结束星期"));
    }
    Ch[1]->hide();
    arrows[1]->hide();

    auto* modes = control<QGroupBox>(this, QStringLiteral("Frame3"), QRect(464, 106, 298, 162));
    modes->setTitle(QStringLiteral("进出控制"));
    label(modes, QStringLiteral("锁号1："), QRect(4, 24, 56, 22));
    label(modes, QStringLiteral("锁号2："), QRect(4, 94, 56, 22));
    // The buttons are not auto-exclusive so exclusivity comes only from the groups, which setMode
    // can switch off to leave no mode checked.
    lock1_ = new QButtonGroup(this);
    lock2_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        // A 2x2 grid: i=0 at (66,24), i=1 at (176,24), i=2 at (66,50), i=3 at (176,50); lock 2's
        // grid is the same 70 pixels lower.
        const int x = 66 + (i % 2) * 110, dy = (i / 2) * 26;
        Op[i] = control<QRadioButton>(modes, QStringLiteral("Op_%1").arg(i), QRect(x, 24 + dy, 104, 22));
        Opp[i] = control<QRadioButton>(modes, QStringLiteral("Opp_%1").arg(i), QRect(x, 94 + dy, 104, 22));
        Op[i]->setText(kModes[i]);
        Opp[i]->setText(kModes[i]);
        Op[i]->setAutoExclusive(false);
        Opp[i]->setAutoExclusive(false);
        lock1_->addButton(Op[i], i);
        lock2_->addButton(Opp[i], i);
    }
    Op[0]->setChecked(true);
    Opp[0]->setChecked(true);

    const QStringList buttons = {QStringLiteral("添加(&T)"), QStringLiteral("修改(&C)"), QStringLiteral("删除(&S)"),
                                 QStringLiteral("退出(&X)")};
    QPushButton** targets[] = {&Cmdadd, &cmdchg, &Cmddel, &Command2};
    const char* names[] = {"Cmdadd", "cmdchg", "Cmddel", "Command2"};
    for (int i = 0; i < 4; ++i) {
        *targets[i] = control<QPushButton>(this, QString::fromLatin1(names[i]), QRect(330 + i * 108, 280, 100, 30));
        (*targets[i])->setText(buttons[i]);
        (*targets[i])->setAutoDefault(false);
    }

    // Focus runs through the listed controls in this order; the holder boxes and ComPort come
    // last, after the buttons.
    QList<QWidget*> order = {Tkh, Option1[0], tcard, Option1[1], Cdk, Command1, dooraddr, Ch[0], ddate[0], ddate[1],
                             Ch[1], tweek[0], tweek[1], Ch[2], dtime[0], dtime[1]};
    for (QRadioButton* b : Op)
        order << b;
    for (QRadioButton* b : Opp)
        order << b;
    order << Cmdadd << cmdchg << Cmddel << Command2 << Cdw << tsfz << Tzhiwu << Tname << ComPort;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Lookup fires only when exactly six characters are typed, e.g. on the sixth digit of
    // "123456"; a seventh digit makes the length 7 and nothing fires. filling_ keeps the window's
    // own writes from looking up again.
    connect(Tkh, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (filling_ || text.trimmed().size() != 6)
            return;
        lookUp();
        focusNextChild();
    });
    // Picking a number from the list looks it up whatever its length.
    connect(Tkh, &QComboBox::textActivated, this, [this] { lookUp(); });
    // hasFocus keeps lookUp's and readCard's own writes from moving focus; typing a tenth
    // character moves on.
    connect(tcard, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!filling_ && text.trimmed().size() >= 10 && tcard->hasFocus())
            focusNextChild();
    });
    // textEdited fires only for the operator's typing, not for setEditText, so readerEdited_ marks
    // real input only.
    connect(Cdk->lineEdit(), &QLineEdit::textEdited, this, [this] { readerEdited_ = true; });
    connect(Cdk, &QComboBox::textActivated, this, [this] {
        readerEdited_ = true;
        takeReaderAddress(true);
    });
    connect(inputMode_, &QButtonGroup::idToggled, this, [this] { Command1->setVisible(Option1[1]->isChecked()); });
    connect(dooraddr, &QListWidget::clicked, this, [this](const QModelIndex& i) { addressClicked(i.row()); });
    connect(Command1, &QPushButton::clicked, this, &FrmFK::readCard);
    connect(Cmdadd, &QPushButton::clicked, this, &FrmFK::add);
    connect(cmdchg, &QPushButton::clicked, this, &FrmFK::change);
    connect(Cmddel, &QPushButton::clicked, this, &FrmFK::remove);
    connect(Command2, &QPushButton::clicked, this, &FrmFK::close);
    BoxNames::fromLabels(this);
}

void FrmFK::load()
{
    // Cdk is filled with its signals blocked, so neither the edit nor the activation handler runs
    // and readerEdited_ stays false.
    const Fetched<QList<int>> addresses = DoorAddresses::list(db_);
    {
        QSignalBlocker block(Cdk);
        for (int a : Prompt::toldIfFailed(this, addresses))
            Cdk->addItem(QString::number(a));
        Cdk->setCurrentIndex(-1);
        // Cdk starts empty; since nothing is typed, takeReaderAddress keeps the address already
        // held by the session.
        Cdk->setEditText(QString());
    }
    refillCardNumbers();
    // The "set up the locks first" notice shows only for a read that succeeded and found nothing,
    // not for a failed read.
    if (addresses.ok() && addresses.value.isEmpty())
        Prompt::exclaim(this, QStringLiteral("请先对门锁进行设置"));
    for (int a : addresses.value)
        dooraddr->addItem(QString::number(a));
    CardListBoxes::resetPickers(ddate, tweek, dtime);
    Resize::scaleForFont(this);
    Resize::keepProportional(this);
}

void FrmFK::refillCardNumbers()
{
    // An empty result while the box already has items leaves the old list in place, so a failed or
    // empty read never wipes it.
    const QStringList cards = Prompt::toldIfFailed(this, CardIssuing::cardNumbers(db_));
    if (cards.isEmpty() && Tkh->count() > 0)
        return;
    filling_ = true;
    // The text being typed survives the refill; the blocker plus filling_ stop the six-digit
    // handler from looking it up again.
    const QString typed = Tkh->currentText();
    {
        QSignalBlocker block(Tkh);
        Tkh->clear();
        Tkh->addItems(cards);
        Tkh->setCurrentIndex(-1);
        Tkh->setEditText(typed);
    }
    filling_ = false;
}

bool FrmFK::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the reader address box switches to reader input, which through idToggled shows 读卡.
    if (event->type() == QEvent::FocusIn && watched == Cdk) {
        Option1[1]->setChecked(true);
        return false;
    }
    // Leaving the box takes its address; what is no address waits, kept as
    // typed, for 读卡 to refuse it. A list opening or another window
    // taking the focus is no leaving.
    if (event->type() == QEvent::FocusOut && watched == Cdk) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Leaving quietly (tell false) takes the address; a bad one keeps readerEdited_ set, so
        // the next Enter or 读卡 tries it again.
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason)
            takeReaderAddress(false);
        return false;
    }
    // Non-key events go to the base filter unchanged.
    if (event->type() != QEvent::KeyPress)
        return LineDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool backspace = key->key() == Qt::Key_Backspace;
    // Enter is eaten here, since lookup comes from six digits or the list; Delete, Space and
    // letters are eaten too.
    if (watched == Tkh) {
        if (enter)
            return true;
        return !(backspace || isDigitKey(key) || isNavigation(key));
    }
    // Ctrl+Enter counts as navigation, so `!enter` is needed to keep it from slipping through.
    if (watched == tcard) {
        if (isNavigation(key) && !enter)
            return false;
        const QString text = tcard->text().trimmed();
        // At ten or more characters any further key but Backspace or Enter moves focus and is
        // dropped: with "0000000001" typed, a "5" never lands.
        if (text.size() >= 10 && !backspace && !enter) {
            focusNextChild();
            return true;
        }
        if (enter) {
            // Untrimmed length here, so a number padded with spaces gets the length message.
            if (tcard->text().size() == 10)
                focusNextChild();
            else
                Prompt::inform(this, QStringLiteral("卡号长度应为10"));
            return true;
        }
        return !(backspace || isDigitKey(key));
    }
    // Enter takes the address with its message and moves on only when it was taken; focus stays on
    // a bad entry.
    if (watched == Cdk) {
        if (enter) {
            if (takeReaderAddress(true))
                focusNextChild();
            return true;
        }
        if (isNavigation(key))
            return false;
        if (!backspace && !isDigitKey(key))
            return true;
        // A digit is refused once the box holds three characters: "12" then "3" gives "123", and a
        // fourth digit is eaten. The 0..99 range is checked only when the address is taken.
        return !backspace && Cdk->currentText().trimmed().size() >= 3;
    }
    return LineDialog::eventFilter(watched, event);
}

bool FrmFK::takeReaderAddress(bool tell)
{
    // Until the operator types here the address loaded at start-up holds.
    if (!readerEdited_)
        return true;
    // An empty box is taken as address 0.
    const QString t = Cdk->currentText().trimmed();
    // The reader's address travels as one byte of a controller address.
    const std::optional<int> value = t.isEmpty() ? std::optional<int>(0) : NumberText::address(t);
    if (!value) {
        if (tell)
            Prompt::exclaim(this, QStringLiteral("发卡机地址应为0到99"));
        return false;
    }
    // Cleared only on success, so until a good entry is taken the session's old address stays and
    // every later take retries the text.
    readerEdited_ = false;
    Session::ReaderAddress = static_cast<qint16>(*value);
    return true;
}

// The buttons handed to ExchangeGuard with working_ while add, change, delete or a card read runs.
QList<QWidget*> FrmFK::exchangeControls() const
{
    return {Cmdadd, cmdchg, Cmddel, Command1, Command2};
}

CardRequest FrmFK::request() const
{
    CardRequest r;
    // Card and physical numbers are trimmed; the holder texts go through as typed.
    r.card = Tkh->currentText().trimmed();
    r.physical = tcard->text().trimmed();
    r.holder = CardHolder{Tname->text(), Cdw->text(), Tzhiwu->text(), tsfz->text()};
    // Records whether the list has any rows at all, apart from which of them are selected.
    r.addressListEmpty = dooraddr->count() == 0;
    for (int i = 0; i < dooraddr->count(); ++i) {
        if (dooraddr->item(i)->isSelected())
            r.addresses << dooraddr->item(i)->text().toInt();
    }
    r.dateOn = Ch[0]->isChecked();
    r.weekOn = Ch[1]->isChecked();
    r.timeOn = Ch[2]->isChecked();
    r.startDate = ddate[0]->date();
    r.endDate = ddate[1]->date();
    // The -1 of an empty weekday box becomes 0; Sunday, index 0, becomes 1.
    r.weekStart = tweek[0]->currentIndex() + 1;
    r.weekEnd = tweek[1]->currentIndex() + 1;
    r.startTime = dtime[0]->time();
    r.endTime = dtime[1]->time();
    // With no button checked, as after clearLimits, checkedId is -1 and the mode stays unset in
    // the request.
    if (lock1_->checkedId() >= 0)
        r.lock1Mode = lock1_->checkedId();
    if (lock2_->checkedId() >= 0)
        r.lock2Mode = lock2_->checkedId();
    return r;
}

std::optional<CardRequest> FrmFK::checkedRequest(CardCommand command)
{
    // The time-limit boxes are asked first; if they refuse, no request is built and
    // CardIssuing::check is not called.
    if (DateTimeBoxes::refused(Ftime))
        return std::nullopt;
    CardRequest r = request();
    // The first refusal found is shown through refuse() and the command gets no request.
    if (auto no = CardIssuing::check(command, db_, r)) {
        refuse(command, *no);
        return std::nullopt;
    }
    return r;
}

namespace {

using Icon = Prompter::Icon;

// How a refusal is shown; the default is no icon and no beep.
struct RefusalShown {
    QString text;
    Icon icon = Icon::None;
    bool beep = false;
};

// Each command words the same fault its own way, as operators have always
// read it.
RefusalShown shown(CardCommand c, Refusal why)
{
    // Delete is the case where neither flag is set.
    const bool add = c == CardCommand::Add, change = c == CardCommand::Change;
    const Icon x = Icon::Exclamation;
    switch (why) {
    case Refusal::NoCard:
        return add ? RefusalShown{QStringLiteral("请输入卡号！")} : RefusalShown{QStringLiteral("请输入卡号"), x};
    case Refusal::CardNotSixDigits:
        return {QStringLiteral("卡号必须是6位自然数！")};
    case Refusal::NoPhysical:
        return {add ? QStringLiteral("请刷卡后，按读卡读入卡号")
                    : change ? QStringLiteral("请输入物理卡号") : QStringLiteral("请输入卡号"),
                x};
    case Refusal::PhysicalNotTenDigits:
        return {QStringLiteral("物理卡号应为10位整数，如“0000000001”"), x};
    case Refusal::PhysicalNotTenLong:
        return {QStringLiteral("请按“读卡”按扭读入卡号"), x};
    case Refusal::PhysicalNotDigits:
        return {change ? QStringLiteral("物理卡号应为10位整数，如“0000000001”")
                       : QStringLiteral("卡号应为10位整数，如“0000000001”"),
                x};
    case Refusal::NoControllers:
        return {QStringLiteral("请先在“门锁设置”处设置门锁地址"), Icon::None, true};
    case Refusal::NoAddressPicked:
        if (add)
            return {QStringLiteral("请选择门锁地址"), Icon::None, true};
        if (change)
            return {QStringLiteral("请选择要修改的地址！")};
        return {QStringLiteral("请选择从哪个门删除"), x, true};
    case Refusal::PhysicalHeldByOther:
        return {QStringLiteral("物理卡号已经存在！")};
    case Refusal::TimesReversed:
        return {QStringLiteral("时间输入错误"), x};
    case Refusal::TimeAtMidnight:
        return {QStringLiteral("时间限制不能从0:00开始或到0:00结束（控制器把0:00当作不限时间）"), x};
    case Refusal::DatesReversed:
        return {QStringLiteral("日期有错"), x, true};
    case Refusal::DateOutsideYears:
        return {ControllerDates::outsideText(), x};
    case Refusal::WeekdaysReversed:
        return {QStringLiteral("星期输入错误"), x};
    case Refusal::NotIssued:
        return {change ? QStringLiteral("该卡号没有发卡记录!") : QStringLiteral("找不到该卡号对应的门号")};
    case Refusal::Unreadable:
        return {QStringLiteral("读不出发卡记录，没有向任何门发送，请检查数据库！"), Icon::Critical};
    case Refusal::NoLock1Mode:
        return {QStringLiteral("请选择锁号1的进出控制"), x};
    case Refusal::NoLock2Mode:
        return {QStringLiteral("请选择锁号2的进出控制"), x};
    }
    // A value outside the switch yields an empty text with no icon and no beep.
    return {};
}

}  // namespace

void FrmFK::refuse(CardCommand command, Refusal why)
{
    // The beep comes before the message box, not after it is closed.
    const RefusalShown s = shown(command, why);
    if (s.beep)
        QApplication::beep();
    Prompt::inform(this, s.text, s.icon);
    // A missing selection on add puts focus on the address list; reversed dates set the start to
    // the end date, leaving a one-day range.
    if (why == Refusal::NoAddressPicked && command == CardCommand::Add)
        dooraddr->setFocus();
    else if (why == Refusal::DatesReversed)
        ddate[0]->setDate(ddate[1]->date());
}

void FrmFK::tell(CardCommand command, const CardRequest& r, int address, const StepReport& s,
                 const QList<int>& notAsked)
{
    using O = StepReport::Outcome;
    const Icon x = Icon::Exclamation;
    // Passed says nothing; Done falls out of the switch to the per-command success message; every
    // other outcome gets its own message and returns.
    switch (s.outcome) {
    case O::Passed:
        return;
    case O::AlreadyHeld:
        return Prompt::inform(this, QStringLiteral("%1可以开地址为%2的门!").arg(r.card).arg(address), x);
    case O::NotHeld:
        return Prompt::inform(this, QStringLiteral("该卡在门%1没有发卡记录").arg(address));
    case O::Unreadable:
        // The three database-failure messages append Prompt::notAskedText(notAsked); only these
        // outcomes are told together with the controllers left unasked.
        return Prompt::inform(
            this, QStringLiteral("读不出 %1 号门的发卡记录，卡号 %2 没有发送：%3").arg(address).arg(r.card, s.error) +
                      Prompt::notAskedText(notAsked),
            Icon::Critical);
    case O::Refused:
        return Prompt::inform(this, QStringLiteral("卡号 %1 无法发送到 %2 号门").arg(r.card).arg(address), x);
    case O::Silent:
        if (command == CardCommand::Delete)
            return Prompt::inform(this, QStringLiteral("通信出错!"), x);
        return Prompt::inform(this, QStringLiteral("%1号门通讯出错").arg(address));
    case O::Unconfirmed:
        return Prompt::inform(this,
                              CardDoubts::message(*s.doubt,
                                                  command == CardCommand::Add ? CardChange::Added : CardChange::Removed,
                                                  address, r.card),
                              x);
    case O::Unrecorded:
        return Prompt::inform(
            this, QStringLiteral("%1 号门已收到卡号 %2，但数据库没有记下：%3").arg(address).arg(r.card, s.error) +
                      Prompt::notAskedText(notAsked),
            Icon::Critical);
    case O::RemovalUnrecorded:
        return Prompt::inform(
            this, QStringLiteral("卡号 %1 已从 %2 号门删除，但数据库没有记下：%3").arg(r.card).arg(address).arg(s.error) +
                      Prompt::notAskedText(notAsked),
            Icon::Critical);
    case O::Undetermined:
        return Prompt::inform(this,
                              QStringLiteral("卡号 %1 的修改没有写入 %2 号门，该门禁控制器中现在是否还有此卡无法确定，"
                                             "发卡记录保留。")
                                      .arg(r.card)
                                      .arg(address) +
                                  CardDoubts::remedy(),
                              x);
    case O::RemovedUnchanged:
        return Prompt::inform(
            this, QStringLiteral("卡号 %1 已从 %2 号门删除，修改没有写入；该卡已记入退卡记录").arg(r.card).arg(address), x);
    case O::Done:
        break;
    }
    if (command == CardCommand::Add)
        Prompt::inform(this, QStringLiteral("卡号 %1 已经添加,它能开 %2 号门").arg(r.card).arg(address), x);
    else if (command == CardCommand::Change)
        Prompt::inform(this, QStringLiteral("卡号 %1 已经在%2 号门修改成功！").arg(r.card).arg(address), x);
    else
        Prompt::inform(this, QStringLiteral("%1已从地址为%2的门中删除").arg(r.physical).arg(address), x);
}

void FrmFK::sendToDoors(CardCommand command, const CardRequest& r, const std::function<StepReport(int)>& step,
                        const std::function<void(int, const StepReport&)>& told)
{
    // Addresses go in request order, one step each, and each step is told before the next begins.
    for (qsizetype i = 0; i < r.addresses.size(); ++i) {
        const int a = r.addresses[i];
        StepReport s;
        {
            // The wait cursor is off again before the operator is told.
            BusyCursor busy;
            s = step(a);
        }
        // When a step ends the command, the addresses after it are passed as unasked: with [3, 5,
        // 8] stopping at 5, notAsked is [8].
        tell(command, r, a, s, s.stopsCommand() ? r.addresses.mid(i + 1) : QList<int>());
        if (told)
            told(a, s);
        // told() has already seen the stopping step's report before the loop ends.
        if (s.stopsCommand())
            return;
    }
}

bool FrmFK::isLastRow(int address) const
{
    // Compares with the list's bottom row, selected or not, read as a number; an empty list has no
    // last row.
    return dooraddr->count() > 0 && dooraddr->item(dooraddr->count() - 1)->text().toInt() == address;
}

void FrmFK::emptyHolderFields()
{
    // filling_ keeps clearing tcard and Tkh from triggering their focus and lookup handlers; Tkh
    // keeps its items and only loses its text.
    filling_ = true;
    for (QLineEdit* e : {Tname, Tzhiwu, Cdw, tsfz, tcard})
        e->clear();
    Tkh->setEditText(QString());
    filling_ = false;
}

void FrmFK::add()
{
    const std::optional<CardRequest> checked = checkedRequest(CardCommand::Add);
    if (!checked)
        return;
    const CardRequest& r = *checked;
    {
        // The guard's scope ends before refillCardNumbers, and also on the early return after a
        // failed open.
        ExchangeGuard guard(working_, exchangeControls());
        // The port may still be set for the reader: it is opened afresh on
        // the controllers' line.
        port()->close();
        // The port is opened with the session's line parameters, not with the reader's port number
        // from ComPort.
        if (!port()->open(Session::lineParams()).ok()) {
            Prompt::exclaim(this, LineWords::portNotOpen(Session::lineParams()));
            return;
        }
        const CardSendOptions options = CardSendOptions::issuing(Session::lineParams());
        sendToDoors(
            CardCommand::Add, r, [&](int a) { return CardIssuing::addOne(db_, *port(), r, a, options); },
            [this](int a, const StepReport& s) {
                // Holder fields are emptied only when the list's bottom row is sent successfully.
                if (s.done() && isLastRow(a))
                    emptyHolderFields();
            });
        port()->close();
    }
    // Refilled after the exchange so the numbers just issued appear in the list.
    refillCardNumbers();
}

void FrmFK::change()
{
    const std::optional<CardRequest> checked = checkedRequest(CardCommand::Change);
    if (!checked)
        return;
    const CardRequest& r = *checked;
    // Here the guard lasts to the end of the function, past the final emptying of the inputs.
    ExchangeGuard guard(working_, exchangeControls());
    port()->close();
    const CardSendOptions options = CardSendOptions::issuing(Session::lineParams());
    const QDate today = Clock::today();
    // Called by changeOne when a step fails on the line; true asks it to try the same controller
    // again.
    auto offerRetry = [this, &r](int address, const CardResult& failed) {
        // A wrong or late echo is an answer: the controller may well have
        // taken the card, where a silent one most likely did not.
        const std::optional<CardDoubt> doubt = CardDoubts::of(failed);
        // The final arg(r.card) fills whichever placeholder is left: %1 in the doubt text, %2 in
        // the plain one, where %1 is the address.
        const QString text =
            (doubt ? CardDoubts::cause(*doubt, address) +
                         QStringLiteral("：卡号 %1 已从该门删除，新的设置可能已经写入，也可能没有。重试吗？")
                   : QStringLiteral("%1号门通讯出错：卡号 %2 已从该门删除，新的设置没有写入。重试吗？").arg(address))
                .arg(r.card);
        // The question is not part of the wait.
        QApplication::restoreOverrideCursor();
        const bool retry = Prompt::ask(this, text, Prompter::Buttons::RetryCancel, Prompter::Icon::Exclamation,
                                       QString(), Prompter::Answer::Retry) == Prompter::Answer::Retry;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return retry;
    };
    // The inputs are emptied once the last row of the list is passed
    // without a failure: unselected, or changed on its controller.
    bool lastRowFailed = false;
    sendToDoors(
        CardCommand::Change, r,
        [&](int a) {
            return CardIssuing::changeOne(db_, *port(), r, a, options, today,
                                          [&](const CardResult& failed) { return offerRetry(a, failed); });
        },
        [&](int a, const StepReport& s) {
            // With rows 1, 2, 3 and 1 and 3 selected, a failure at 3 sets the flag and keeps the
            // inputs; with 3 unselected and no stop, it stays false.
            if (isLastRow(a) || s.stopsCommand())
                lastRowFailed = !s.done();
        });
    port()->close();
    if (!lastRowFailed)
        emptyHolderFields();
}

// The inputs are emptied and the pickers reset after every run, whatever the steps reported.
void FrmFK::remove()
{
    const std::optional<CardRequest> checked = checkedRequest(CardCommand::Delete);
    if (!checked)
        return;
    const CardRequest& r = *checked;
    {
        ExchangeGuard guard(working_, exchangeControls());
        port()->close();
        const CardSendOptions options = CardSendOptions::issuing(Session::lineParams());
        const QDate today = Clock::today();
        sendToDoors(CardCommand::Delete, r,
                    [&](int a) { return CardIssuing::deleteOne(db_, *port(), r, a, options, today); });
        port()->close();
    }
    emptyHolderFields();
    CardListBoxes::resetPickers(ddate, tweek, dtime);
}

void FrmFK::readCard()
{
    // The old number goes first, so a read that fails or is refused leaves the box empty.
    filling_ = true;
    tcard->clear();
    filling_ = false;
    if (!takeReaderAddress(true))
        return;
    // Checked again because the session's address may never have come through takeReaderAddress in
    // this window.
    if (!NumberText::isAddress(Session::ReaderAddress)) {
        Prompt::exclaim(this, QStringLiteral("发卡机地址应为0到99"));
        return;
    }
    // The port number names a link in the program folder; one too large to
    // be a port would read as another port.
    const std::optional<int> portNo =
        NumberText::wholeNumber(ComPort->currentText(), 1, std::numeric_limits<qint16>::max());
    if (!portNo) {
        Prompt::exclaim(this, QStringLiteral("串口号必须是1到32767的整数！"));
        return;
    }
    // A copy: the port number is changed only for this read, and the session's parameters keep
    // theirs.
    LineParams params = Session::lineParams();
    params.portNo = *portNo;
    ReadCardResult r;
    {
        ExchangeGuard guard(working_, exchangeControls());
        BusyCursor busy;
        // The cast to one byte comes after the range check just above.
        r = ReadCard(*port(), static_cast<quint8>(Session::ReaderAddress), params);
    }
    if (r.ok()) {
        filling_ = true;
        tcard->setText(r.physical);
        filling_ = false;
        return;
    }
    // A bad reply is shown without an icon; every other failure gets the exclamation icon.
    Prompt::inform(this, r.message(),
                   r.outcome == ReadCardResult::Outcome::BadReply ? Prompter::Icon::None : Prompter::Icon::Exclamation);
}

void FrmFK::setMode(QButtonGroup* group, std::optional<int> mode)
{
    // An exclusive group won't uncheck its checked button, so exclusivity is off while buttons are
    // set; no mode, or an id outside 0..3, leaves none checked.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(mode && group->id(b) == *mode);
    group->setExclusive(true);
}

void FrmFK::showLimits(const ShownLimits& s)
{
    // Fills weekday, time and date pickers and their checks, then both lock modes, from one stored
    // set of limits.
    tweek[0]->setCurrentIndex(s.weekStart);
    tweek[1]->setCurrentIndex(s.weekEnd);
    Ch[1]->setChecked(s.weekOn);
    dtime[0]->setTime(s.startTime);
    dtime[1]->setTime(s.endTime);
    Ch[2]->setChecked(s.timeOn);
    ddate[0]->setDate(s.startDate);
    ddate[1]->setDate(s.endDate);
    Ch[0]->setChecked(s.dateOn);
    setMode(lock1_, s.lock1Mode);
    setMode(lock2_, s.lock2Mode);
}

void FrmFK::clearLimits()
{
    // After this request() carries no lock modes and all three limits off, until the operator
    // picks again.
    CardListBoxes::resetPickers(ddate, tweek, dtime);
    setMode(lock1_, std::nullopt);
    setMode(lock2_, std::nullopt);
    for (QCheckBox* c : Ch)
        c->setChecked(false);
}

void FrmFK::lookUp()
{
    const QString card = Tkh->currentText().trimmed();
    // Limits are switched off before the read, so a failed read leaves them off.
    for (QCheckBox* c : Ch)
        c->setChecked(false);
    const QDate today = Clock::today();
    const Fetched<CardIssuing::Lookup> read = CardIssuing::lookup(db_, card, today);
    if (!read.ok()) {
        Prompt::databaseFailed(this, read.failure);
        return;
    }
    const CardIssuing::Lookup& found = read.value;
    filling_ = true;
    // A card without a holder shows blank holder fields; the physical number is taken from the
    // lookup either way.
    const CardHolder h = found.holder.value_or(CardHolder{});
    Tname->setText(h.name);
    Tzhiwu->setText(h.position);
    Cdw->setText(h.department);
    tsfz->setText(h.idNumber);
    tcard->setText(found.physical);
    filling_ = false;
    // Stored limits show for an issued card; a known holder without issue resets the pickers; when
    // neither, the pickers keep what they showed.
    if (found.issued) {
        showLimits(found.limits);
    } else if (found.holder) {
        CardListBoxes::resetPickers(ddate, tweek, dtime);
    }
    dooraddr->clearSelection();
    // Held addresses not in the list are skipped; every other row ends unselected.
    for (int i = 0; i < dooraddr->count(); ++i) {
        if (found.heldAddresses.contains(dooraddr->item(i)->text().toInt()))
            dooraddr->item(i)->setSelected(true);
    }
}

void FrmFK::addressClicked(int row)
{
    // An empty card box does nothing, though a box of spaces still reaches the lookup with an
    // empty card.
    if (row < 0 || row >= dooraddr->count() || Tkh->currentText().isEmpty())
        return;
    const int address = dooraddr->item(row)->text().toInt();
    // The limits stored for this card at the clicked controller, or none, which clears the pickers
    // and modes.
    const std::optional<ShownLimits> held =
        Prompt::toldIfFailed(this, CardIssuing::limitsAt(db_, address, Tkh->currentText().trimmed(), Clock::today()));
    if (held)
        showLimits(*held);
    else
        clearLimits();
}
