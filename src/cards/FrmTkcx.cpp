/*
 * A dialog that lists removed cards through RemovedCardModel, filters them by department, name,
 * card number and removal-date range, and prints the removed-card report. The filter boxes have no
 * captions. The label beside each box names it and, through eventFilter, toggles it on a left
 * click. typedFilter reads the checked filters and the order box. query runs that filter through
 * showRows unless the date boxes refuse, and showRows stores it in shown_ for print. The grid can
 * be edited, and refusals from the model arrive queued.
 */
#include "cards/FrmTkcx.h"

#include "ui/DateTimeBoxes.h"
#include "ui/BoxNames.h"
#include "ui/TypedInput.h"

#include "reports/ReportPrint.h"

#include "ui/ChoiceBoxes.h"
#include "cards/RemovedCardModel.h"
#include "db/Clock.h"
#include "session/Session.h"
#include "ui/BusyCursor.h"
#include "ui/InputFilters.h"
#include "ui/Prompter.h"
#include "ui/Buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

DateBox* datePicker(QWidget* parent, const char* name, const QDate& date)
{
    DateBox* d = DateTimeBoxes::date(parent);
    d->setDate(date);
    d->setObjectName(QString::fromLatin1(name));
    InputFilters::enterMovesOn(d);
    return d;
}

}  // namespace

FrmTkcx::FrmTkcx(QWidget* parent) : QDialog(parent), db_(Session::db())
{
    using RemovedCardQuery::Choices;
    auto list = [db = db_](Choices which) { return [db, which] { return RemovedCardQuery::choices(db, which); }; };
    setObjectName(QStringLiteral("FrmTkcx"));
    setWindowTitle(QStringLiteral("退卡查询"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinMaxButtonsHint);

    // The boxes carry no caption of their own: the labels beside them name
    // them and toggle them when clicked.
    const char* boxNames[] = {"部门", "姓名", "卡号", "退卡日期"};
    // labelOf maps box i to its label's slot. Slot 3 of Label1 stays null and the date label sits
    // in slot 4, and eventFilter repeats the same mapping.
    const int labelOf[] = {0, 1, 2, 4};
    const char* labelTexts[] = {"大厦", "姓名", "卡号", "退卡日期"};
    for (int i = 0; i < 4; ++i) {
        Ch[i] = new QCheckBox(this);
        Ch[i]->setObjectName(QStringLiteral("Ch_%1").arg(i));
        // Since the box has no text, its accessible name carries its meaning. For the first box
        // that name is 部门, while its label reads 大厦.
        Ch[i]->setAccessibleName(QString::fromUtf8(boxNames[i]));
        QLabel*& l = Label1[labelOf[i]];
        l = new QLabel(QString::fromUtf8(labelTexts[i]), this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(labelOf[i]));
        // The dialog watches each label's events, so clicking a label can toggle its box.
        l->installEventFilter(this);
    }
    Cbm = ChoiceBoxes::choices(this, "Cbm", list(Choices::Departments));
    Cxm = ChoiceBoxes::choices(this, "Cxm", list(Choices::Names));
    Ckh = ChoiceBoxes::choices(this, "Ckh", list(Choices::Cards));
    TypedInput::digitsOnly(Ckh);

    const QDate today = Clock::now().date();
    // The dates default to the range from the first of the current month to today. For example, on
    // the 17th the range runs from the 1st to the 17th.
    DTP1 = datePicker(this, "DTP1", QDate(today.year(), today.month(), 1));
    DTP2 = datePicker(this, "DTP2", today);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    TypedInput::typedOnly(Combo1);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems(RemovedCardQuery::orderNames());
    Combo1->setCurrentIndex(-1);
    // No order is selected, and the edit text shows 排序方式 as a hint. That hint is also the text
    // orderOf receives until the user picks an order.
    Combo1->setEditText(QStringLiteral("排序方式"));
    InputFilters::enterMovesOn(Combo1->lineEdit());

    Command1 = Buttons::make(this, "Command1", QStringLiteral("查 看"));
    Command2 = Buttons::make(this, "Command2", QStringLiteral("打 印"));
    Command3 = Buttons::make(this, "Command3", QStringLiteral("关 闭"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // A cell opens its editor on a double click, the edit key or any typed key, and
    // RemovedCardModel decides what gets written.
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->setAlternatingRowColors(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    Data2 = new RemovedCardModel(db_, this);
    DBGrid1->setModel(Data2);
    // Told once the cell's editor has closed: a box opened while it is still
    // open would take its focus, and losing the focus hands the same value
    // over a second time.
    connect(
        Data2, &RemovedCardModel::editRefused, this, [this](const QString& why) { Prompt::exclaim(this, why); },
        Qt::QueuedConnection);

    auto* filters = new QGridLayout;
    // place puts a box and its label side by side in one cell, with spacing 2, and puts the value
    // in the next column.
    auto place = [filters](QCheckBox* box, QLabel* label, QWidget* value, int row, int col) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(box);
        pair->addWidget(label);
        pair->addStretch(1);
        filters->addLayout(pair, row, col);
        filters->addWidget(value, row, col + 1);
    };
    // Three rows of filters beside the buttons' column: the window keeps a
    // large font on a small screen.
    place(Ch[0], Label1[0], Cbm, 0, 0);
    place(Ch[1], Label1[1], Cxm, 0, 2);
    place(Ch[2], Label1[2], Ckh, 1, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(DTP1, 1);
    auto* to = new QLabel(QStringLiteral("至"), this);
    to->setBuddy(DTP2);
    dates->addWidget(to);
    dates->addWidget(DTP2, 1);
    // The date pair is wrapped in one margin-free widget, so it fills a single grid cell like the
    // other value boxes.
    auto* dateBox = new QWidget(this);
    dateBox->setLayout(dates);
    dates->setContentsMargins(0, 0, 0, 0);
    place(Ch[3], Label1[4], dateBox, 2, 0);
    // The order box spans columns 2 and 3 of row 1, beside the card filter.
    filters->addWidget(Combo1, 1, 2, 1, 2);
    // Only the value columns, 1 and 3, stretch, so the box-and-label columns keep their natural
    // width.
    for (int c : {1, 3})
        filters->setColumnStretch(c, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* top = new QHBoxLayout;
    top->addLayout(filters, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    resize(900, 540);

    // Tab follows this array, with each widget chained to the one before it: 11 entries give 10
    // links, ending at the view button.
    QWidget* order[] = {Ch[0], Cbm, Ch[1], Cxm, Ch[2], Ckh, Ch[3], DTP1, DTP2, Combo1, Command1};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Command1, &QPushButton::clicked, this, &FrmTkcx::query);
    connect(Command2, &QPushButton::clicked, this, &FrmTkcx::print);
    connect(Command3, &QPushButton::clicked, this, &FrmTkcx::close);

    // The dialog opens with an unfiltered query, which also sets shown_ so print has a filter.
    showRows(RemovedCardQuery::Filter());
    Label1[0]->setBuddy(Cbm);
    Label1[1]->setBuddy(Cxm);
    Label1[2]->setBuddy(Ckh);
    Label1[4]->setBuddy(DTP1);
    Combo1->setAccessibleName(QStringLiteral("排序方式"));
    BoxNames::fromLabels(this);
}

FrmTkcx::~FrmTkcx() = default;

bool FrmTkcx::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on one of the four labels is handled. It toggles the matching box
    // and stops the event there.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const int labelOf[] = {0, 1, 2, 4};
        for (int i = 0; i < 4; ++i) {
            if (watched == Label1[labelOf[i]]) {
                Ch[i]->toggle();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

RemovedCardQuery::Filter FrmTkcx::typedFilter() const
{
    RemovedCardQuery::Filter f;
    if (Ch[0]->isChecked())
        f.department = Cbm->currentText();
    if (Ch[1]->isChecked())
        f.name = Cxm->currentText();
    if (Ch[2]->isChecked())
        f.card = Ckh->currentText();
    // The range is passed exactly as picked, with DTP1 first.
    if (Ch[3]->isChecked())
        f.removed = std::pair(DTP1->date(), DTP2->date());
    f.order = RemovedCardQuery::orderOf(Combo1->currentText());
    return f;
}

void FrmTkcx::query()
{
    // When DateTimeBoxes::refused answers true for this window, nothing runs and the grid keeps
    // the rows of the last query.
    if (DateTimeBoxes::refused(this))
        return;
    showRows(typedFilter());
}

void FrmTkcx::showRows(const RemovedCardQuery::Filter& filter)
{
    // shown_ is recorded before the run, so it holds this filter even when the run fails.
    shown_ = filter;
    QString error;
    bool ok = false;
    {
        // The busy cursor ends with this block, before any error box appears.
        BusyCursor busy;
        ok = Data2->run(filter, &error);
    }
    if (!ok) {
        Prompt::exclaim(this, QStringLiteral("查询失败：%1").arg(error));
        return;
    }
    // Selecting the first row gives the grid a current row whenever the result is not empty.
    if (Data2->rowCount() > 0)
        DBGrid1->setCurrentIndex(Data2->index(0, 0));
}

void FrmTkcx::print()
{
    // The printed rows follow shown_, not the boxes as they stand now.
    ReportPrint::print(this, RemovedCardQuery::report(db_), RemovedCardQuery::printed(db_, shown_));
}
