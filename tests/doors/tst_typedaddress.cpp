// With controllers 10 and 12, an address typed as "1" reaches only what
// was typed, in every window with an address box: no box completes it to
// 10 or 12. Typed the way an operator types: keys to the focus widget.

#include "support/LineHome.h"
#include "support/OperatorInput.h"

#include "admin/frmfkj.h"
#include "doors/DoorsTable.h"
#include "doors/FrmCDT.h"
#include "doors/FrmSysInf.h"
#include "doors/Frmdoors.h"
#include "doors/Frmspe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Each test builds a TwoControllers fixture, opens one window, types into its address box through
// OperatorInput and presses a button. It then checks three things the fixture exposes: the prompts
// shown, the addresses of the frames the simulator received, and the state left in the database or
// in the simulated controllers. Prompts and recorded frames pile up over a test, so a test that
// checks a second typing clears both first. LineHome::settle is called before each check that no
// frame went out.
struct TwoControllers : LineHome {
    TwoControllers() : LineHome(Waits::Short)
    {
        // Both addresses go into the doors table as well as into the simulator, so 10 and 12 are
        // known entries while "1" matches neither whole.
        home.exec(QStringLiteral("INSERT INTO doors (地址, namedr1, delay1, dtype1) VALUES "
                                 "(10, '十号', 5, '玻'), (12, '十二号', 5, '玻')"));
        // The simulator holds no controller at 1, so a frame sent there gets no answer.
        sim.addController(10);
        sim.addController(12);
    }
    // The first byte of every frame the controllers were sent.
    QList<int> addressed() const
    {
        QList<int> out;
        for (const QByteArray& f : sim.frames())
            out << quint8(f.at(0));
        return out;
    }
};

}  // namespace

class TypedAddressTest : public QObject {
    Q_OBJECT
private slots:
    void lockSettingsInitialiseGoesToTheTypedAddress();
    void lockSettingsButtonsUseWhatTheBoxesHold();
    void remoteOpeningOpensOnlyAListedAddress();
    void readerSettingsStoresTheTypedAddress();
    void windowsWithoutTypingSendNothing();
};

void TypedAddressTest::lockSettingsInitialiseGoesToTheTypedAddress()
{
    TwoControllers h;
    // Five records on controller 10 make a stray initialise of 10 show up, since the count checked
    // at the end would differ.
    h.sim.controller(10)->records.resize(5);
    Frmdoors w;
    auto* address = child<QComboBox>(w, "Cdoor");
    OperatorInput::typeInto(address, QStringLiteral("1"));
    // The box keeps exactly "1"; completing it to 10 would fail here.
    QCOMPARE(address->currentText(), QStringLiteral("1"));
    child<QPushButton>(w, "Cmdtest")->click();
    // Address 1 has no controller, so initialising fails and the error prompt is the only one.
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("初始化出错...")});
    // One frame, to address 1, and none to 10.
    QCOMPARE(h.addressed(), QList<int>{1});
    QCOMPARE(h.sim.controller(10)->records.size(), 5);

    // Both logs are cleared so the second half sees only its own prompts and frames.
    h.prompts.clear();
    h.sim.clearFrames();
    OperatorInput::typeInto(address, QStringLiteral("12"));
    child<QPushButton>(w, "Cmdtest")->click();
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("初始化成功")});
    // Initialising 12 takes two frames, both addressed to 12.
    QCOMPARE(h.addressed(), (QList<int>{12, 12}));
}

void TypedAddressTest::lockSettingsButtonsUseWhatTheBoxesHold()
{
    TwoControllers h;
    Frmdoors w;
    auto* address = child<QComboBox>(w, "Cdoor");
    auto* name = child<QLineEdit>(w, "drnam(0)");
    // Typing an address shows nothing of it, and asks the controller nothing.
    OperatorInput::typeInto(address, QStringLiteral("12"));
    QVERIFY(name->text().isEmpty());
    OperatorInput::typeInto(name, QStringLiteral("North gate"));
    // Typing the address again after the name leaves the name as typed, as the check after saving
    // confirms.
    OperatorInput::typeInto(address, QStringLiteral("12"));
    // A real mouse press and release on the button, as an operator gives it.
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QCOMPARE(h.prompts.last(), QStringLiteral("已经修改完毕"));
    // Lock 1 of row 12 in the table now holds the typed name.
    QCOMPARE(DoorsTable::find(h.home.db(), 12).value->lock[0].name.toString(), QStringLiteral("North gate"));
    QCOMPARE(name->text(), QStringLiteral("North gate"));
    // Saving goes to the table only: after settling, no frame reached the line.
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

void TypedAddressTest::remoteOpeningOpensOnlyAListedAddress()
{
    TwoControllers h;
    // A long lock delay on both, so lock 1 of 12 is still open when checked after opening it.
    for (quint8 a : {10, 12})
        h.sim.controller(a)->lockDelay[0] = 140;
    Frmspe w;
    auto* address = child<QComboBox>(w, "Cdoor");
    child<QRadioButton>(w, "Option1(0)")->setChecked(true);
    // "1" is not a listed address, so Copen does nothing: no prompt, no frame, and lock 1 of 10
    // stays shut.
    OperatorInput::typeInto(address, QStringLiteral("1"));
    child<QPushButton>(w, "Copen")->click();
    LineHome::settle();
    QVERIFY(h.prompts.shown.isEmpty());
    QVERIFY(h.sim.frames().isEmpty());
    QVERIFY(!h.sim.controller(10)->lockOpen(1));

    OperatorInput::typeInto(address, QStringLiteral("12"));
    child<QPushButton>(w, "Copen")->click();
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("开门成功")});
    // One frame, to 12 alone.
    QCOMPARE(h.addressed(), QList<int>{12});
    QVERIFY(h.sim.controller(12)->lockOpen(1));
}

void TypedAddressTest::readerSettingsStoresTheTypedAddress()
{
    TwoControllers h;
    // A new window each round; both the partial "1" and the whole "12" are stored as typed.
    for (const QString& typed : {QStringLiteral("1"), QStringLiteral("12")}) {
        frmfkj w;
        OperatorInput::typeInto(child<QComboBox>(w, "fkjaddr"), typed);
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(h.prompts.last(), QStringLiteral("发卡机设置成功！"));
        // The 发卡机 row of the system table holds the typed text itself, so "1" stays "1" rather
        // than becoming 10 or 12.
        QCOMPARE(h.home.scalar(QStringLiteral("SELECT zhi FROM system WHERE name = '发卡机'")).toString(), typed);
    }
}

void TypedAddressTest::windowsWithoutTypingSendNothing()
{
    TwoControllers h;
    {
        // The date-time window's list takes a typed address only when it
        // is a whole entry: "1" chooses neither 10 nor 12.
        FrmCDT w;
        auto* list = child<QComboBox>(w, "Combo1");
        OperatorInput::typeInto(list, QStringLiteral("1"));
        QCOMPARE(list->currentText(), QString());
    }
    {
        // The hardware window reads a controller only when one is clicked.
        FrmSysInf w;
        auto* tree = child<QTreeWidget>(w, "AdrView");
        // Expanded so any controller items are visible to the key typed.
        tree->expandAll();
        QVERIFY(OperatorInput::focus(tree));
        // The key goes to the tree while it has focus; it is not a click on an item.
        OperatorInput::type(QStringLiteral("1"));
    }
    // Both windows are gone by here; after settling, neither has sent a frame.
    LineHome::settle();
    QVERIFY(h.sim.frames().isEmpty());
}

// QTEST_MAIN builds a QApplication, which the widget windows need.
QTEST_MAIN(TypedAddressTest)
#include "tst_typedaddress.moc"
