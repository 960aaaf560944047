/*
 * A dialog that lists issued cards joined to their holders and prints that list. The constructor
 * builds four checkbox-and-choice filter pairs, an order box and a read-only grid, then shows
 * every issued card in engine order. typedFilter turns the checked boxes into an
 * IssuedCardQuery::Filter. query turns an incomplete filter away and otherwise hands it to
 * showRows, which records it in shown_ and reloads the grid model. print works from shown_, so it
 * follows the last filter given to showRows, not what the boxes now hold.
 */
#include "cards/FrmFKXXCX.h"

#include "ui/BoxNames.h"
#include "ui/TypedInput.h"

#include "reports/ReportPrint.h"

#include "db/QueryGridModel.h"
#include "ui/ChoiceBoxes.h"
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
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QCheckBox* filterBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace

FrmFKXXCX::FrmFKXXCX(QWidget* parent) : QDialog(parent), db_(Session::db())
{
    using IssuedCardQuery::Choices;
    // list returns a callable for each kind of choice rather than running a query, so each box
    // gets a function that runs IssuedCardQuery::choices on a copy of db_ whenever ChoiceBoxes
    // invokes it.
    auto list = [db = db_](Choices which) { return [db, which] { return IssuedCardQuery::choices(db, which); }; };
    setObjectName(QStringLiteral("FrmFKXXCX"));
    setWindowTitle(QStringLiteral("发卡信息查询"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinMaxButtonsHint);

    Label1_1 = new QLabel(QStringLiteral("请选择查询项目："), this);
    Label1_1->setObjectName(QStringLiteral("Label1_1"));
    Cck_3 = filterBox(this, "Cck_3", QStringLiteral("大厦"));
    Cbm = ChoiceBoxes::choices(this, "Cbm", list(Choices::Departments));
    Cck_0 = filterBox(this, "Cck_0", QStringLiteral("姓名"));
    Txm = ChoiceBoxes::choices(this, "Txm", list(Choices::Names));
    Cck_1 = filterBox(this, "Cck_1", QStringLiteral("地址"));
    Cdoor = ChoiceBoxes::choices(this, "Cdoor", list(Choices::Addresses));
    // Addresses and card numbers accept digits only, while the department and name boxes accept
    // any text.
    TypedInput::digitsOnly(Cdoor);
    Cck_2 = filterBox(this, "Cck_2", QStringLiteral("卡号"));
    Tka = ChoiceBoxes::choices(this, "Tka", list(Choices::Cards));
    TypedInput::digitsOnly(Tka);

    Label1_0 = new QLabel(QStringLiteral("请选择排序方法："), this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    Corder = new QComboBox(this);
    Corder->setObjectName(QStringLiteral("Corder"));
    TypedInput::typedOnly(Corder);
    Corder->setInsertPolicy(QComboBox::NoInsert);
    Corder->addItems(IssuedCardQuery::orderItems());
    // With no item chosen and blank edit text, orderOf matches nothing and returns Order::Engine,
    // so the grid keeps the engine's order until the user picks an order.
    Corder->setCurrentIndex(-1);
    Corder->setEditText(QString());
    InputFilters::enterMovesOn(Corder->lineEdit());

    Ccx = Buttons::make(this, "Ccx", QStringLiteral("查  看"));
    Command2 = Buttons::make(this, "Command2", QStringLiteral("打 印"));
    Command1 = Buttons::make(this, "Command1", QStringLiteral("退  出"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid is read-only and selects one whole row at a time.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setAlternatingRowColors(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    Data1 = new QueryGridModel(IssuedCardQuery::gridCaptions(), this);
    DBGrid1->setModel(Data1);

    auto* filters = new QGridLayout;
    // The heading spans all eight columns that the four pairs fill below it.
    filters->addWidget(Label1_1, 0, 0, 1, 8);
    const struct {
        QCheckBox* box;
        QComboBox* value;
    } pairs[] = {{Cck_3, Cbm}, {Cck_0, Txm}, {Cck_1, Cdoor}, {Cck_2, Tka}};
    int col = 0;
    // Each pair takes two columns, with the box first and its value in the next column, and only
    // the value's column stretches. For example, the third pair, Cck_1 and Cdoor, lands in columns
    // 4 and 5.
    for (const auto& p : pairs) {
        filters->addWidget(p.box, 1, col++);
        filters->addWidget(p.value, 1, col);
        filters->setColumnStretch(col++, 1);
    }
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(Label1_0);
    orderRow->addWidget(Corder, 1);
    orderRow->addStretch(2);
    orderRow->addWidget(Ccx);
    orderRow->addWidget(Command2);
    orderRow->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(orderRow);
    layout->addWidget(DBGrid1, 1);
    resize(860, 520);

    // Tab moves through each box and then its value, then to the order box and the view button.
    // The print and exit buttons are not chained here.
    setTabOrder(Cck_3, Cbm);
    setTabOrder(Cbm, Cck_0);
    setTabOrder(Cck_0, Txm);
    setTabOrder(Txm, Cck_1);
    setTabOrder(Cck_1, Cdoor);
    setTabOrder(Cdoor, Cck_2);
    setTabOrder(Cck_2, Tka);
    setTabOrder(Tka, Corder);
    setTabOrder(Corder, Ccx);

    connect(Ccx, &QPushButton::clicked, this, &FrmFKXXCX::query);
    connect(Command2, &QPushButton::clicked, this, &FrmFKXXCX::print);
    connect(Command1, &QPushButton::clicked, this, &FrmFKXXCX::close);

    // An empty Filter opens the dialog on every issued card and also sets shown_, so print has a
    // filter before any query runs.
    showRows(IssuedCardQuery::Filter());
    for (const auto& p : pairs)
        BoxNames::after(p.value, p.box);
    Label1_0->setBuddy(Corder);
    BoxNames::fromLabels(this);
}

FrmFKXXCX::~FrmFKXXCX() = default;

IssuedCardQuery::Filter FrmFKXXCX::typedFilter() const
{
    // An unchecked box leaves its field unset. A checked box passes its text even when that text
    // is blank, so that refusal can catch it.
    IssuedCardQuery::Filter f;
    if (Cck_3->isChecked())
        f.department = Cbm->currentText();
    if (Cck_0->isChecked())
        f.name = Txm->currentText();
    if (Cck_1->isChecked())
        f.address = Cdoor->currentText();
    if (Cck_2->isChecked())
        f.card = Tka->currentText();
    f.order = IssuedCardQuery::orderOf(Corder->currentText());
    return f;
}

void FrmFKXXCX::query()
{
    const IssuedCardQuery::Filter f = typedFilter();
    // A filter without its value is told and nothing runs: the grid keeps
    // the rows of the last query.
    const QString refusal = IssuedCardQuery::refusal(f);
    if (!refusal.isEmpty()) {
        Prompt::exclaim(this, refusal);
        return;
    }
    showRows(f);
}

void FrmFKXXCX::showRows(const IssuedCardQuery::Filter& filter)
{
    // shown_ is set before the query runs, so it holds this filter even when the query fails.
    shown_ = filter;
    QString error;
    bool ok = false;
    {
        BusyCursor busy;
        ok = Data1->show(IssuedCardQuery::gridQuery(db_, filter), &error);
    }
    if (!ok) {
        Prompt::exclaim(this, QStringLiteral("查询失败：%1").arg(error));
        return;
    }
    // Selecting the first row gives the grid a current row whenever the result is not empty.
    if (Data1->rowCount() > 0)
        DBGrid1->setCurrentIndex(Data1->index(0, 0));
}

void FrmFKXXCX::print()
{
    // The printed rows come from shown_, so they match the grid's last filter even if the boxes
    // have been changed since.
    ReportPrint::print(this, IssuedCardQuery::report(db_), IssuedCardQuery::printed(db_, shown_));
}
