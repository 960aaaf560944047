/*
 * Shows one person's punches for a month in two side-by-side grids and lets the operator write
 * remarks about chosen days. The constructor builds the controls and shows the grids only. It also
 * loads the work times, which fill the four read-only boxes and colour the punches. A query,
 * started by "查看" or by choosing from either list, clears the grids, lays out the month's calendar
 * and writes each day's punches. Clicking a row picks a day, each mark button appends a line for
 * that day to the remarks, and the remarks are saved through saveDialog and opened through
 * openDocument.
 */
#include "attendance/FrmMon.h"

#include "ui/DateTimeBoxes.h"
#include "ui/BoxNames.h"
#include "ui/TypedInput.h"

#include "attendance/RtfWriter.h"
#include "attendance/WordProcessor.h"
#include "db/Clock.h"
#include "session/Session.h"
#include "ui/InputFilters.h"
#include "ui/Prompter.h"
#include "ui/Buttons.h"
#include "ui/ChoiceBoxes.h"
#include "ui/FileDialogs.h"
#include "ui/Resize.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Two grids of 16 rows give 32 places, one more than the longest month; the grids' minimum height
// and the spreading of spare height also use this count.
constexpr int kRows = 16;

// The lists are read when the operator first uses them, a page at a
// time: years of records must not hold the window's opening.
QComboBox* comboBox(QWidget* parent, const char* name, QSqlQuery (*choices)(QSqlDatabase))
{
    // Session::db() is called inside the lambda, so the database is fetched when the list is read,
    // not when the box is built.
    return ChoiceBoxes::choices(parent, name, [choices] { return choices(Session::db()); });
}

}  // namespace

FrmMon::FrmMon(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMon"));
    setWindowTitle(QStringLiteral("个人月总查询"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Both hooks are set before any button exists; save() and editAndPrint() still check for an
    // empty function.
    saveDialog = [](QWidget* w, const QString& last) {
        return FileDialogs::saveFile(w, QStringLiteral("保存"), last, QStringLiteral("所有文件 (*.doc)"));
    };
    openDocument = [](const QUrl& url) { return WordProcessor::open(url.toLocalFile()); };

    buildControls();
    // Just below and right of the main window's corner, the grids only.
    if (parent)
        move(parent->frameGeometry().topLeft() + QPoint(13, 80));
    // Hidden before sizing, so the first size is that of the grids alone, which matches whole_
    // starting false; showWhole later grows the window by the panel's height.
    lower_->hide();
    resize(sizeHint());

    QSqlDatabase db = Session::db();
    const QDate today = Clock::today();
    dtp_->setDate(today);
    // The sheet's year and month start at today's so they hold a value before any query; query()
    // replaces them from the date box.
    sheetYear_ = today.year();
    sheetMonth_ = today.month();

    QString error;
    workTimes_ = WorkTimes::load(db, &error);
    if (workTimes_) {
        // The boxes take the times in the order morning start, morning end, afternoon start,
        // afternoon end; an unset time leaves its box empty.
        const SessionTimes& s = workTimes_->sessions;
        const QTime times[] = {s.morningStart, s.morningEnd, s.afternoonStart, s.afternoonEnd};
        for (int i = 0; i < 4; ++i)
            text_[i]->setText(times[i].isValid() ? times[i].toString(QStringLiteral("HH:mm:ss")) : QString());
    } else {
        // A failed load with no error text means nothing is stored yet, so the operator is asked
        // to set the times; otherwise the reading error is shown. Either way the dialog opens with
        // workTimes_ empty, and writeDay passes that to punchColour.
        Prompt::inform(this, error.isEmpty() ? QStringLiteral("请先设置上下班时间！")
                                             : QStringLiteral("读取上下班时间出错：%1").arg(error));
    }
}

void FrmMon::buildControls()
{
    option1_ = new QRadioButton(QStringLiteral("按卡号"), this);
    option1_->setObjectName(QStringLiteral("Option1"));
    // Card is the default choice; focusing either list later switches the radio buttons through
    // eventFilter.
    option1_->setChecked(true);
    cka_ = comboBox(this, "Cka", &MonthlySheet::cards);
    option2_ = new QRadioButton(QStringLiteral("按姓名"), this);
    option2_->setObjectName(QStringLiteral("Option2"));
    cna_ = comboBox(this, "Cna", &MonthlySheet::names);
    auto* monthLabel = new QLabel(QStringLiteral("年月："), this);
    dtp_ = DateTimeBoxes::date(this);
    dtp_->setObjectName(QStringLiteral("DTP"));
    for (QComboBox* c : {cka_, cna_}) {
        // The filter goes on the line edit as well as on the box, since typing focus lands in the
        // editable box's line edit; eventFilter matches both.
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
    // Choosing an entry from either list runs the query at once, as "查看" does.
    connect(cka_, &QComboBox::activated, this, [this]() { query(); });
    connect(cna_, &QComboBox::activated, this, [this]() { query(); });

    auto* label1 = new QLabel(QStringLiteral("I 段上班"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("II段上班"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    for (int i = 0; i < 4; ++i) {
        text_[i] = new QLineEdit(QStringLiteral("Text%1").arg(i + 1), this);
        text_[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        text_[i]->setReadOnly(true);
    }
    BoxNames::after(cka_, option1_);
    BoxNames::after(cna_, option2_);
    dtp_->setAccessibleName(QStringLiteral("年月"));
    for (int i = 0; i < 4; ++i)
        BoxNames::part(text_[i], (i < 2 ? label1 : label2)->text(), i % 2 == 0 ? QStringLiteral("上班时间") : QStringLiteral("下班时间"));
    picture3_ = new QToolButton(this);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    picture3_->setArrowType(Qt::DownArrow);
    picture3_->setToolTip(QStringLiteral("备注"));
    picture3_->setAccessibleName(QStringLiteral("展开备注"));
    connect(picture3_, &QToolButton::clicked, this, [this]() { showWhole(true); });
    command1_ = Buttons::make(this, "Command1", QStringLiteral("查看"));
    command2_ = Buttons::make(this, "Command2", QStringLiteral("退出"));
    connect(command1_, &QPushButton::clicked, this, &FrmMon::query);
    connect(command2_, &QPushButton::clicked, this, &QDialog::reject);

    const QStringList headings{QStringLiteral(" 星期"), QStringLiteral(" 日期"), QStringLiteral("上班时间"),
                               QStringLiteral("下班时间"), QStringLiteral("上班时间"), QStringLiteral("下班时间")};
    auto* grids = new QHBoxLayout;
    for (int g = 0; g < 2; ++g) {
        auto* t = new QTableWidget(kRows, 6, this);
        t->setObjectName(g == 0 ? QStringLiteral("MSF") : QStringLiteral("MSF1"));
        t->setHorizontalHeaderLabels(headings);
        // Bold and otherwise the window's font, whatever size that takes.
        QFont bold;
        bold.setBold(true);
        t->horizontalHeader()->setFont(bold);
        t->verticalHeader()->hide();
        t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Cells are never edited: only layOutCalendar and writeDay fill them.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->installEventFilter(this);
        // A click picks the day even when the cell is already current.
        connect(t, &QTableWidget::currentCellChanged, this, [this, g](int row) {
            // filling_ keeps clearGrids' reset of the current cell from picking a day.
            if (!filling_)
                pick(g, row + 1);
        });
        // pick takes 1-based rows, hence row + 1; a click that moves the current cell fires both
        // signals, and pick sets the same day twice.
        connect(t, &QTableWidget::cellPressed, this, [this, g](int row) { pick(g, row + 1); });
        grid_[g] = t;
        grids->addWidget(t);
    }

    // The remarks.
    lower_ = new QWidget(this);
    lower_->setObjectName(QStringLiteral("Lower"));
    const MonthlySheet::Mark marks[] = {MonthlySheet::Mark::Late, MonthlySheet::Mark::LeftEarly,
                                        MonthlySheet::Mark::Leave, MonthlySheet::Mark::Absent,
                                        MonthlySheet::Mark::Overtime};
    const char* names[] = {"Clate", "Cle", "Clv", "Cabs", "Cot"};
    auto* markRow = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        markButtons_[i] = Buttons::make(lower_, names[i], MonthlySheet::caption(marks[i]));
        // The mark is captured by value per button, so each lambda keeps its own.
        connect(markButtons_[i], &QPushButton::clicked, this, [this, m = marks[i]]() { mark(m); });
        markRow->addWidget(markButtons_[i]);
    }
    picture4_ = new QToolButton(lower_);
    picture4_->setObjectName(QStringLiteral("Picture4"));
    picture4_->setArrowType(Qt::UpArrow);
    picture4_->setAccessibleName(QStringLiteral("收起备注"));
    connect(picture4_, &QToolButton::clicked, this, [this]() { showWhole(false); });
    markRow->addWidget(picture4_);
    markRow->addStretch();

    auto* frame = new QGroupBox(QStringLiteral("备注"), lower_);
    frame->setObjectName(QStringLiteral("Frame1"));
    rbox_ = new QTextEdit(frame);
    rbox_->setObjectName(QStringLiteral("RBox"));
    rbox_->setAcceptRichText(true);
    (new QVBoxLayout(frame))->addWidget(rbox_);
    command6_ = Buttons::make(lower_, "Command6", QStringLiteral("保存"));
    command7_ = Buttons::make(lower_, "Command7", QStringLiteral("编辑打印"));
    command3_ = Buttons::make(lower_, "Command3", QStringLiteral("清除"));
    // The button drops save()'s result; only editAndPrint needs it.
    connect(command6_, &QPushButton::clicked, this, [this]() { save(); });
    connect(command7_, &QPushButton::clicked, this, &FrmMon::editAndPrint);
    // Clearing empties the box only; savedFile_ still names the last saved file.
    connect(command3_, &QPushButton::clicked, rbox_, &QTextEdit::clear);
    auto* remarkButtons = new QVBoxLayout;
    for (QPushButton* b : {command6_, command7_, command3_})
        remarkButtons->addWidget(b);
    remarkButtons->addStretch();
    auto* remarks = new QHBoxLayout;
    remarks->addWidget(frame, 1);
    remarks->addLayout(remarkButtons);
    auto* lowerLayout = new QVBoxLayout(lower_);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(markRow);
    lowerLayout->addLayout(remarks);

    auto* chooser = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{option1_, cka_, option2_, cna_, monthLabel, dtp_})
        chooser->addWidget(w);
    chooser->addStretch();
    auto* times = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{label1, text_[0], text_[1], label2, text_[2], text_[3], picture3_,
                                                      command1_, command2_})
        times->addWidget(w);
    times->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(chooser);
    layout->addLayout(times);
    // Stretch factor 1 sends spare height to the grids, where spreadGrids turns it into taller
    // rows.
    layout->addLayout(grids, 1);
    layout->addWidget(lower_);
    // Measured once here with the starting font; changeEvent repeats it on each font change.
    measure();
}

// What the font needs: every day and column of the grids without scrolling
// and the work times whole. Measured again whenever the font changes.
void FrmMon::measure()
{
    for (QLineEdit* t : text_)
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 12);
    for (QComboBox* c : {cka_, cna_})
        c->setMinimumWidth(c->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 30);
    for (QTableWidget* t : grid_) {
        const QFontMetrics fm(t->font());
        const QFontMetrics boldFm(t->horizontalHeader()->font());
        const int pad = fm.averageCharWidth() * 2;
        const QString widest[] = {QStringLiteral("星期三"), QStringLiteral("31"), QStringLiteral("00:00:00")};
        int width = 0;
        for (int c = 0; c < 6; ++c) {
            const QString heading = t->horizontalHeaderItem(c)->text();
            // widest[std::min(c, 2)] gives column 0 the longest weekday name, column 1 a two-digit
            // day and columns 2 to 5 a full time. Each column takes the wider of that and its bold
            // heading, plus two average characters: a 56-pixel heading, a 48-pixel sample and
            // 7-pixel characters give 56 + 14 = 70.
            columnBase_[c] =
                std::max(boldFm.horizontalAdvance(heading), fm.horizontalAdvance(widest[std::min(c, 2)])) + pad;
            width += columnBase_[c];
        }
        // Text height plus a third plus 2: a 15-pixel font gives 15 + 5 + 2 = 22.
        rowBase_ = fm.height() + fm.height() / 3 + 2;
        t->verticalHeader()->setMinimumSectionSize(rowBase_);
        const int frame = 2 * t->frameWidth();
        // gridBase_ is the smallest grid that shows the header, every column and all 16 rows
        // without scroll bars; 22-pixel rows alone take 352. Each pass of the loop overwrites
        // columnBase_, rowBase_ and gridBase_, so they keep the last grid's values.
        gridBase_ = QSize(width + frame, t->horizontalHeader()->sizeHint().height() + kRows * rowBase_ + frame);
        t->setMinimumSize(gridBase_);
    }
    // The grids are spread again at once, so the new sizes apply even without a resize.
    spreadGrids();
}

void FrmMon::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // measure reads both grids, so font changes that arrive before buildControls has made the
    // second grid are ignored; buildControls measures at its end anyway.
    if (event->type() == QEvent::FontChange && grid_[1])
        measure();
}

// The room beyond what the font needs goes to the columns in their
// proportions, and to the rows evenly.
void FrmMon::spreadGrids()
{
    for (QTableWidget* t : grid_) {
        // Removing the frame leaves the sum of the column bases.
        const int baseWidth = gridBase_.width() - 2 * t->frameWidth();
        // A grid no wider than gridBase_ gets no extra width and keeps the base widths.
        const int extraWidth = std::max(0, t->width() - gridBase_.width());
        // Spare height is shared evenly and the remainder of the division by kRows goes unused: 35
        // spare pixels add 2 to each row.
        const int row = rowBase_ + std::max(0, t->height() - gridBase_.height()) / kRows;
        int given = 0;
        for (int c = 0; c < 6; ++c) {
            // Columns 0 to 4 grow in proportion to their base, and column 5 takes whatever is
            // left, so rounding leaves no gap. For example, bases 60, 30, 80, 80, 80, 80 (410)
            // with 41 spare give 66, 33, 88, 88, 88, and then 410 + 41 - 363 = 88.
            const int width = c < 5 ? columnBase_[c] + extraWidth * columnBase_[c] / baseWidth
                                    : baseWidth + extraWidth - given;
            t->setColumnWidth(c, width);
            given += width;
        }
        for (int r = 0; r < kRows; ++r)
            t->setRowHeight(r, row);
    }
}

bool FrmMon::eventFilter(QObject* watched, QEvent* event)
{
    // Every resize of either grid spreads both again, so column widths and row heights follow the
    // window.
    if (event->type() == QEvent::Resize && (watched == grid_[0] || watched == grid_[1]))
        spreadGrids();
    // Entering a box chooses what the query goes by.
    if (event->type() == QEvent::FocusIn) {
        if (watched == cka_ || watched == cka_->lineEdit())
            option1_->setChecked(true);
        else if (watched == cna_ || watched == cna_->lineEdit())
            option2_->setChecked(true);
    }
    // The event is passed on, never consumed, so the watched widgets still handle their own focus
    // and resizing.
    return QDialog::eventFilter(watched, event);
}

void FrmMon::showWhole(bool whole)
{
    // Repeating the current state returns early; without this the window would grow or shrink by
    // the panel's height a second time.
    if (whole == whole_)
        return;
    whole_ = whole;
    // The panel's height is taken from its size hint before it is shown or hidden, plus the
    // spacing its place in the layout adds.
    const int lowerHeight = lower_->sizeHint().height() + layout()->spacing();
    lower_->setVisible(whole);
    // Activating the layout now makes minimumSizeHint reflect the new visibility, so a shrink
    // stops at what the rest still needs.
    layout()->activate();
    resize(width(), std::max(minimumSizeHint().height(), height() + (whole ? lowerHeight : -lowerHeight)));
    // A dialog not yet shown is only resized, not fitted to the screen.
    if (isVisible())
        Resize::fitToScreen(this);
}

void FrmMon::clearGrids()
{
    // filling_ wraps the reset so that setCurrentCell(-1, -1) does not pick a day through
    // currentCellChanged.
    filling_ = true;
    for (QTableWidget* t : grid_) {
        t->clearContents();
        t->setCurrentCell(-1, -1);
    }
    filling_ = false;
    // With no days shown and none picked, mark does nothing until a new day is picked.
    daysShown_ = 0;
    pickedDay_ = 0;
}

void FrmMon::layOutCalendar()
{
    const QDate first(sheetYear_, sheetMonth_, 1);
    // All six cells of each day get an item, empty punch cells included, so writeDay finds an item
    // for every real day; places past the month's end stay without items, as in a 30-day month
    // where place 31 is empty.
    daysShown_ = first.daysInMonth();
    for (int d = 1; d <= daysShown_; ++d) {
        const QDate date(sheetYear_, sheetMonth_, d);
        // placeOf gives the grid and the 1-based row for a day, the same mapping writeDay uses.
        const MonthlySheet::Place p = MonthlySheet::placeOf(d);
        QTableWidget* t = grid_[p.grid];
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem;
            if (c == 0) {
                item->setText(MonthlySheet::weekdayName(date));
                // Column 0 takes the weekday's shade and the other five columns the day's; a day
                // with no shade keeps the default background.
                if (const auto shade = MonthlySheet::weekdayShade(date))
                    item->setBackground(*shade);
            } else {
                if (c == 1)
                    item->setText(QString::number(d));
                if (const auto shade = MonthlySheet::dayShade(date))
                    item->setBackground(*shade);
            }
            // p.row is 1-based, hence the minus 1.
            t->setItem(p.row - 1, c, item);
        }
    }
}

void FrmMon::writeDay(const MonthlySheet::Day& day)
{
    // Punch i goes to column i + 2, after the weekday and the date.
    const MonthlySheet::Place p = MonthlySheet::placeOf(day.date.day());
    QTableWidget* t = grid_[p.grid];
    const std::optional<QTime> punches[] = {day.punches.morningIn, day.punches.morningOut, day.punches.afternoonIn,
                                            day.punches.afternoonOut};
    for (int i = 0; i < 4; ++i) {
        QTableWidgetItem* item = t->item(p.row - 1, i + 2);
        // A cell without an item, a place that layOutCalendar did not fill, is skipped.
        if (!item)
            continue;
        // A colour left by an earlier row on this day must not stay.
        if (const auto colour = MonthlySheet::punchColour(p.grid, i + 2, punches[i], workTimes_))
            item->setForeground(*colour);
        else
            item->setData(Qt::ForegroundRole, QVariant());
        item->setText(MonthlySheet::punchText(punches[i]));
    }
}

void FrmMon::query()
{
    // When DateTimeBoxes::refused reports true, the query stops before the grids are touched.
    if (DateTimeBoxes::refused(this))
        return;
    // The grids are cleared before the checks, so a rejected selection also leaves an empty sheet
    // and no picked day.
    clearGrids();
    sheetYear_ = dtp_->date().year();
    sheetMonth_ = dtp_->date().month();
    const QString card = cka_->currentText();
    const QString name = cna_->currentText();
    const auto say = [this](const QString& text) { Prompt::inform(this, text); };
    if (card.isEmpty() && name.isEmpty())
        return say(QStringLiteral("请选择卡号或姓名!!"));
    if (!option1_->isChecked() && !option2_->isChecked())
        return say(QStringLiteral("按卡号查询还是按姓名查询？"));
    const bool byCard = option1_->isChecked();
    if (byCard && card.isEmpty())
        return say(QStringLiteral("请选择卡号!!"));
    if (!byCard && name.isEmpty())
        return say(QStringLiteral("请选择姓名!!"));

    // The person just queried; mark writes this with the first mark and then clears it, so later
    // marks carry no heading until the next query.
    pendingHeading_ = byCard ? card : name;
    const MonthlySheet::Month m = MonthlySheet::month(Session::db(), byCard ? MonthlySheet::By::Card
                                                                             : MonthlySheet::By::Name,
                                                      byCard ? card : name, sheetYear_, sheetMonth_);
    // The calendar is laid out before the error and empty checks, so the month's days show even
    // with no punches to write.
    layOutCalendar();
    if (!m.error.isEmpty())
        return Prompt::exclaim(this, QStringLiteral("查询考勤数据出错：%1").arg(m.error));
    if (m.days.isEmpty())
        return say(QStringLiteral("此员工本月无打卡记录！"));
    for (const MonthlySheet::Day& d : m.days)
        writeDay(d);
}

void FrmMon::pick(int grid, int row)
{
    // pickedDay_ takes what MonthlySheet::dayAt gives for the grid, the 1-based row and
    // daysShown_; mark treats 0 as no day picked.
    pickedDay_ = MonthlySheet::dayAt(grid, row, daysShown_);
}

void FrmMon::mark(MonthlySheet::Mark m)
{
    if (pickedDay_ == 0)
        return;
    // A separate cursor moved to the end appends the mark wherever the box's own cursor or
    // selection is.
    QTextCursor c(rbox_->document());
    c.movePosition(QTextCursor::End);
    c.insertText(MonthlySheet::markText(pendingHeading_, sheetYear_, sheetMonth_, pickedDay_, m));
    pendingHeading_.clear();
}

bool FrmMon::save()
{
    // The last saved name is offered again; with no hook the save counts as cancelled.
    const QString file = saveDialog ? saveDialog(this, savedFile_) : QString();
    if (file.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier file of that name as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(RtfWriter::fromDocument(*rbox_->document())) < 0 ||
        !out.commit()) {
        Prompt::exclaim(this, QStringLiteral("备注没有保存到“%1”：%2").arg(QDir::toNativeSeparators(file), out.errorString()));
        return false;
    }
    // Only a successful save changes savedFile_, which editAndPrint opens and the next dialog
    // offers.
    savedFile_ = file;
    return true;
}

void FrmMon::editAndPrint()
{
    // Without a saved file the operator is told and asked to save; cancelling or failing ends
    // here.
    if (savedFile_.isEmpty()) {
        Prompt::inform(this, QStringLiteral("请先把备注保存成文件，再编辑打印。"));
        if (!save())
            return;
    }
    // The file is opened as last saved: remarks typed after that save are not written first.
    if (!openDocument || !openDocument(QUrl::fromLocalFile(savedFile_)))
        Prompt::exclaim(this, QStringLiteral("这台电脑上没有能打开“%1”的文字处理程序，无法编辑打印。")
                                  .arg(QDir::toNativeSeparators(savedFile_)));
}
