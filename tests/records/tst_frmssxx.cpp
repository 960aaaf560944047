// The pass display against the simulator, on the line's clock.

#include "support/LineHome.h"
#include "support/PhotoPaths.h"

#include "records/FrmSSXX.h"
#include "records/PassScanner.h"
#include "records/PollCommands.h"

#include <QImage>
#include <QLabel>
#include <QSet>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Reads the text of the window's label named Label2_ with the given index; the assertions below
// use 0 for the name, 1 for the time, 2 for the department, 3 for the job title, 4 for the channel
// and 5 for the card number.
QString label(FrmSSXX& w, int i)
{
    return child<QLabel>(w, qPrintable(QStringLiteral("Label2_%1").arg(i)))->text();
}

// Inserts one holder into people and links the card to a physical number in faka; the job column
// is always the same fixed value, so label 3 needs no parameter, and an invalid QVariant binds as
// SQL NULL for a missing name, department or photo.
void seedPerson(TestHome& home, const QString& card, const QString& physical, const QVariant& name,
                const QVariant& department, const QVariant& photo)
{
    home.exec(QStringLiteral("INSERT INTO people (卡号, 姓名, 部门, 职务, 照片) VALUES (?, ?, ?, '经理', ?)"),
              {card, name, department, photo});
    // The faka address is always 12, even in the test whose controllers sit at addresses 1 and 2.
    home.exec(QStringLiteral("INSERT INTO faka (地址, 卡号, 物理卡号) VALUES (12, ?, ?)"), {card, physical});
}

// Fixture with one door row and one simulated controller, both at address 12; the window is built
// only by open(), so a test can seed people and write files before the window starts scanning.
struct PassDisplay {
    LineHome h;
    // Points into the simulator owned by h, so it is valid only while h lives.
    Controller* c = nullptr;
    // Declared after h, so the window is destroyed before the line home and simulator it polls.
    std::unique_ptr<FrmSSXX> w;

    // Defaults to the in-memory wire; the terminal wire is chosen by the first test and by the
    // terminal rows of the line-trouble test.
    explicit PassDisplay(LineHome::Wire on = LineHome::Wire::Memory) : h(on)
    {
        // The door row must exist before open(): with no doors the window only prompts and sends
        // nothing, as noControllersNoTraffic checks.
        h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (12, '木', '铁')"));
        c = &h.sim.addController(12);
    }
    // clearAfter is how long a shown pass stays before the fields are emptied; the first duration
    // passed to the window stays 100 ms in every test of this file.
    void open(std::chrono::milliseconds clearAfter = 2min)
    {
        // Built with no parent, so the unique_ptr is the window's only owner.
        w = std::make_unique<FrmSSXX>(nullptr, 100ms, clearAfter);
    }
};

}  // namespace

class TestFrmSSXX : public QObject {
    Q_OBJECT
private slots:
    void passShowsPersonAndChannel();
    void photo_data();
    void photo();
    void photoNeverHoldsTheScan_data();
    void photoNeverHoldsTheScan();
    void holderThatCannotBeReadIsTold();
    void nothingOfThePreviousPersonStays();
    void clearsOnceAfterItsDelay();
    void noControllersNoTraffic();
    void latePiecesNeverJoinTheNextAnswer_data();
    void latePiecesNeverJoinTheNextAnswer();
    void portFailureIsShownInTheWindow();
    void lineTroubleIsToldAndTheScanGoesOn_data();
    void lineTroubleIsToldAndTheScanGoesOn();
};

void TestFrmSSXX::passShowsPersonAndChannel()
{
    PassDisplay d(LineHome::Wire::Terminal);  // end to end
    seedPerson(d.h.home, QStringLiteral("000123"), QStringLiteral("0012345678"), QStringLiteral("李四"),
               QStringLiteral("二号楼"), QVariant());
    d.open();
    // Channel 3 shows as door 2 going in. The channels traced here map channel n to door (n+1)/2,
    // odd in and even out: 1 gives 12-1进, 2 gives 12-1出, 3 gives 12-2进.
    QVERIFY(d.c->pass(QStringLiteral("0012345678"), 3));
    // Only the name is waited for; the other fields are then compared directly, since they are
    // expected to be filled by the same pass.
    QVERIFY(LineHome::settle(10000, [&] { return label(*d.w, 0) == QStringLiteral("李四"); }));
    QCOMPARE(label(*d.w, 4), QStringLiteral("12-2进"));
    QCOMPARE(label(*d.w, 5), QStringLiteral("000123"));
    QCOMPARE(label(*d.w, 2), QStringLiteral("二号楼"));
    QCOMPARE(label(*d.w, 3), QStringLiteral("经理"));
    // The time comes from the clock at display, so only its format is checked.
    QVERIFY(QTime::fromString(label(*d.w, 1), QStringLiteral("HH:mm:ss")).isValid());
    // The queue empties once the pass is acknowledged; waiting here keeps the second pass below
    // from being taken for this one.
    QVERIFY(LineHome::settle(5000, [&] { return d.c->passes.isEmpty(); }));

    // A long department is shown whole, beside the photo and not under it.
    d.h.home.exec(QStringLiteral("UPDATE people SET 部门 = '阳光大厦一号楼东侧第三层物业办公区' WHERE 卡号 = '000123'"));
    // Showing the window lets its layout give the label real geometry before contentsRect is
    // measured.
    d.w->show();
    QVERIFY(d.c->pass(QStringLiteral("0012345678"), 3));
    auto* department = child<QLabel>(*d.w, "Label2_2");
    QVERIFY(LineHome::settle(10000, [&] { return department->text() == QStringLiteral("阳光大厦一号楼东侧第三层物业办公区"); }));
    // Lets layout and repaint catch up with the new text.
    QTest::qWait(50);
    const QRect room = department->contentsRect();
    // Computes the rectangle the text needs within the label's own area, wrapped if the label
    // wraps; text cut off or pushed under the photo makes it larger than room.
    const QRect needed = department->fontMetrics().boundingRect(
        room, department->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine, department->text());
    QVERIFY2(room.contains(needed), qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(needed.width()).arg(needed.height())
                                                   .arg(room.width()).arg(room.height())));
    QCOMPARE(d.w->windowTitle(), QStringLiteral("     实时监视进出门打卡情况"));
}

void TestFrmSSXX::photo_data()
{
    QTest::addColumn<QVariant>("photo");
    QTest::addColumn<bool>("ownPhoto");
    QTest::newRow("photo") << QVariant(QStringLiteral("p.png")) << true;
    // An empty string and an invalid QVariant are separate rows, so both an empty photo column and
    // a NULL one are covered.
    QTest::newRow("empty") << QVariant(QString(QStringLiteral(""))) << false;
    QTest::newRow("no value") << QVariant() << false;
    QTest::newRow("missing file") << QVariant(QStringLiteral("gone.png")) << false;
    QTest::newRow("not a picture") << QVariant(QStringLiteral("broken.png")) << false;
}

void TestFrmSSXX::photo()
{
    QFETCH(QVariant, photo);
    QFETCH(bool, ownPhoto);
    PassDisplay d;
    // A 40 by 50 blue picture saved as p.png; broken.png exists but holds text bytes, so it cannot
    // be decoded as an image.
    QImage img(40, 50, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QVERIFY(img.save(d.h.home.file(QStringLiteral("p.png"))));
    QFile broken(d.h.home.file(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    seedPerson(d.h.home, QStringLiteral("000123"), QStringLiteral("0012345678"), QStringLiteral("李四"),
               QStringLiteral("二号楼"), photo);
    d.open();
    // Called directly, without the line: physical number, controller 12, channel 1.
    d.w->ShowPerson(QStringLiteral("0012345678"), 12, 1);
    // The holder's own photo may appear after ShowPerson returns, so it is polled; the face is
    // compared at once, right after the call.
    if (ownPhoto)
        QTRY_COMPARE_WITH_TIMEOUT(d.w->shownPicture(), d.h.home.file(QStringLiteral("p.png")), 10000);
    else
        QCOMPARE(d.w->shownPicture(), QStringLiteral("face"));
    // Every row must show a real picture, the face included, never an empty label.
    QVERIFY(!child<QLabel>(*d.w, "Image1")->pixmap().isNull());
    QVERIFY(!FrmSSXX::defaultFace().isNull());
}

void TestFrmSSXX::photoNeverHoldsTheScan_data()
{
    PhotoPath::addRows();
}

// Passes through the scan: a path that could hold the program shows the
// face and the scan takes the next pass; a photo is read once, and one
// whose read is held up is shown once it is let go.
void TestFrmSSXX::photoNeverHoldsTheScan()
{
    QFETCH(int, kind);
    PassDisplay d;
    PhotoPath photo(d.h.home.path(), PhotoPath::Kind(kind));
    seedPerson(d.h.home, QStringLiteral("000001"), QStringLiteral("0000000001"), QStringLiteral("甲"), QVariant(),
               photo.stored);
    d.open();
    // Only a BareName path resolves to a file under the home directory; every other kind is
    // expected to show the face.
    const QString shown = kind == PhotoPath::BareName ? d.h.home.file(photo.stored) : QStringLiteral("face");
    // Two passes on channels 1 and 2 give different channel texts, so settle can tell the second
    // pass from the first.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(d.c->pass(QStringLiteral("0000000001"), 1 + pass));
        const QString channel = pass ? QStringLiteral("12-1出") : QStringLiteral("12-1进");
        QVERIFY(LineHome::settle(10000, [&] { return label(*d.w, 4) == channel; }));
        QTRY_COMPARE_WITH_TIMEOUT(d.w->shownPicture(), shown, 10000);
        // Deleting the file after the first pass leaves the second pass still expecting the same
        // path, so showing it again must not need another read.
        if (kind == PhotoPath::BareName && pass == 0)
            QVERIFY(QFile::remove(d.h.home.file(photo.stored)));
        else if (kind != PhotoPath::BareName && kind != PhotoPath::Held)
            QVERIFY(!photo.opened());
    }
    // The held read stayed blocked through both passes, which still went through; once released,
    // the photo replaces the face.
    if (kind == PhotoPath::Held) {
        photo.release();
        QTRY_COMPARE_WITH_TIMEOUT(d.w->shownPicture(), d.h.home.file(photo.stored), 10000);
    }
}

void TestFrmSSXX::holderThatCannotBeReadIsTold()
{
    PassDisplay d;
    seedPerson(d.h.home, QStringLiteral("000001"), QStringLiteral("0000000001"), QStringLiteral("甲"), QVariant(),
               QVariant());
    d.open();
    // Renamed after the window opened, so the lookup fails on the pass and not at startup.
    d.h.home.exec(QStringLiteral("ALTER TABLE people RENAME TO elsewhere"));
    QVERIFY(d.c->pass(QStringLiteral("0000000001"), 1));
    // The pass still leaves the controller's queue although the holder could not be looked up.
    QVERIFY(LineHome::settle(10000, [&] { return d.c->passes.isEmpty(); }));
    // The failure text goes into the name label, and no prompt is raised.
    QVERIFY2(label(*d.w, 0).startsWith(QStringLiteral("数据库操作失败")), qPrintable(label(*d.w, 0)));
    QVERIFY(d.h.prompts.texts().isEmpty());
}

void TestFrmSSXX::nothingOfThePreviousPersonStays()
{
    PassDisplay d;
    seedPerson(d.h.home, QStringLiteral("000001"), QStringLiteral("0000000001"), QStringLiteral("甲"),
               QStringLiteral("一号楼"), QVariant());
    // The second holder has NULL name, department and photo.
    seedPerson(d.h.home, QStringLiteral("000002"), QStringLiteral("0000000002"), QVariant(), QVariant(), QVariant());
    d.open();
    d.w->ShowPerson(QStringLiteral("0000000001"), 12, 1);
    QCOMPARE(label(*d.w, 2), QStringLiteral("一号楼"));
    QCOMPARE(label(*d.w, 4), QStringLiteral("12-1进"));
    // Channel 9 gives no channel text, unlike channel 1 just above, and the NULL name and
    // department show empty rather than keeping the first holder's.
    d.w->ShowPerson(QStringLiteral("0000000002"), 12, 9);
    QCOMPARE(label(*d.w, 5), QStringLiteral("000002"));
    QCOMPARE(label(*d.w, 0), QString());
    QCOMPARE(label(*d.w, 2), QString());
    QCOMPARE(label(*d.w, 4), QString());
    // A card nobody holds empties everything, the picture too.
    d.w->ShowPerson(QStringLiteral("0000000009"), 12, 1);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(label(*d.w, i), QString());
    QCOMPARE(d.w->shownPicture(), QString());
}

void TestFrmSSXX::clearsOnceAfterItsDelay()
{
    PassDisplay d;
    seedPerson(d.h.home, QStringLiteral("000001"), QStringLiteral("0000000001"), QStringLiteral("甲"),
               QStringLiteral("一号楼"), QVariant());
    // The fields are cleared 400 ms after a pass.
    d.open(400ms);
    d.w->ShowPerson(QStringLiteral("0000000001"), 12, 2);
    // ShowPerson fills the labels before it returns, so no wait is needed.
    QCOMPARE(label(*d.w, 0), QStringLiteral("甲"));
    QVERIFY(LineHome::settle(10000, [&] { return label(*d.w, 0) == QString(); }));
    QCOMPARE(label(*d.w, 4), QString());
    QCOMPARE(d.w->shownPicture(), QString());
    // Only once: a later pass stays.
    d.w->ShowPerson(QStringLiteral("0000000001"), 12, 2);
    LineHome::settle(1000);
    QCOMPARE(label(*d.w, 0), QStringLiteral("甲"));
    QCOMPARE(label(*d.w, 4), QStringLiteral("12-1出"));
}

void TestFrmSSXX::latePiecesNeverJoinTheNextAnswer_data()
{
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<int>("splitGapMs");
    QTest::addColumn<int>("firstDelayMs");
    QTest::addColumn<int>("secondDelayMs");
    QTest::addColumn<int>("chatterMs");  // a stray byte on the line this often (0: none)
    // Controller 1 answers within its wait, over more than one tick: it is
    // heard, once, and its bytes never join controller 2's.
    QTest::newRow("3 bytes, the rest 120 ms later") << 3 << 120 << 0 << 50 << 0;
    QTest::newRow("the whole reply 150 ms late") << 0 << 0 << 150 << 0 << 0;
    QTest::newRow("the whole reply 250 ms late") << 0 << 0 << 250 << 0 << 0;
    // The first 3 bytes come 450 ms after the request and the rest at about 530 ms.
    QTest::newRow("3 bytes near the end of the wait, the rest 80 ms later") << 3 << 80 << 450 << 0 << 0;
    // Passes a stray byte spoils are offered again; the scan goes on.
    QTest::newRow("a stray byte every 300 ms") << 0 << 0 << 0 << 0 << 300;
}

void TestFrmSSXX::latePiecesNeverJoinTheNextAnswer()
{
    QFETCH(int, splitAt);
    QFETCH(int, splitGapMs);
    LineHome h(LineHome::Wire::Memory);
    // Two doors at addresses 1 and 2, one per simulated controller.
    h.home.exec(QStringLiteral("INSERT INTO doors (地址, dtype1, dtype2) VALUES (1, '木', '铁'), (2, '木', '铁')"));
    // The rest of controller 1's reply followed by controller 2's reads
    // as a pass of 0000010208 at controller 2.
    const QStringList people{QStringLiteral("0200040000"), QStringLiteral("0000000011"), QStringLiteral("0000000012"),
                             QStringLiteral("0000000013"), QStringLiteral("0000010208")};
    // Card numbers are padded to six digits: i = 0 gives 000001 and 人1.
    for (int i = 0; i < people.size(); ++i)
        seedPerson(h.home, QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), people.at(i),
                   QStringLiteral("人%1").arg(i + 1), QVariant(), QVariant());
    Controller& first = h.sim.addController(1);
    Controller& second = h.sim.addController(2);
    first.behaviour.splitAt = splitAt;
    first.behaviour.splitGapMs = splitGapMs;
    QFETCH(int, firstDelayMs);
    QFETCH(int, secondDelayMs);
    first.behaviour.delayMs = firstDelayMs;
    second.behaviour.delayMs = secondDelayMs;
    QFETCH(int, chatterMs);
    h.sim.setChatter(chatterMs);
    // One pass at controller 1 and three at controller 2 give four passes, matching the four names
    // and the acknowledgement counts 1 and 3.
    QVERIFY(first.pass(people.at(0), 1));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(second.pass(people.at(i), 3));

    // Built after the queues and behaviours are set, so its first poll already sees them.
    FrmSSXX w(nullptr, 100ms, 2min);
    QSet<QString> shown;
    // Records the name label each time the scanner takes a pass; an empty text read then is
    // removed below so only names are compared.
    QObject::connect(w.findChild<PassScanner*>(), &PassScanner::passTaken, &w, [&] { shown << label(w, 0); });
    // Waits up to 20 s for both queues to drain, then 400 ms more, so a repeated pass would be
    // shown and acknowledged before the counts are taken.
    QVERIFY(LineHome::settle(20000, [&] { return first.passes.isEmpty() && second.passes.isEmpty(); }));
    LineHome::settle(400);
    shown.remove(QString());
    // Exactly the passes taken were shown, each acknowledged once.
    QCOMPARE(shown, (QSet<QString>{QStringLiteral("人1"), QStringLiteral("人2"), QStringLiteral("人3"), QStringLiteral("人4")}));
    // Counting every acknowledgement frame sent on the line catches a pass acknowledged twice.
    QCOMPARE(h.sim.frames().count(AckPassRecord::frame(2)), 3);
    QCOMPARE(h.sim.frames().count(AckPassRecord::frame(1)), 1);
}

void TestFrmSSXX::noControllersNoTraffic()
{
    LineHome h(LineHome::Wire::Memory);
    FrmSSXX w(nullptr, 100ms, 2min);
    // The prompt is already there when the constructor returns.
    QCOMPARE(h.prompts.texts(), QStringList{QStringLiteral("请先进行门锁设置！")});
    LineHome::settle(400);
    QVERIFY(h.sim.frames().isEmpty());
}

void TestFrmSSXX::portFailureIsShownInTheWindow()
{
    PassDisplay d;
    // Opening the port first with the same parameters makes the window's own open fail.
    LinePort holder;
    QVERIFY(holder.open(Session::lineParams()).ok());
    d.open();
    const QString text = child<QLabel>(*d.w, "Label4")->text();
    // The failure goes into Label4, starting with a number and the port name, and no frame is
    // sent.
    QVERIFY2(text.startsWith(QStringLiteral("8005    端口 (com3) ")), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("请进入系统配置重新设置端口号！")));
    LineHome::settle(300);
    QVERIFY(d.h.sim.frames().isEmpty());
}

void TestFrmSSXX::lineTroubleIsToldAndTheScanGoesOn_data()
{
    lineTroubleRows();
}

void TestFrmSSXX::lineTroubleIsToldAndTheScanGoesOn()
{
    QFETCH(bool, terminal);
    PassDisplay d(terminal ? LineHome::Wire::Terminal : LineHome::Wire::Memory);
    seedPerson(d.h.home, QStringLiteral("000123"), QStringLiteral("0012345678"), QStringLiteral("李四"), QVariant(), QVariant());
    d.open();
    // Counts read requests sent to controller 12; waiting for two means the scan has gone round
    // more than once before the line is troubled.
    const auto asked = [&] { return d.h.sim.frames().count(ReadPassRecord::frame(12)); };
    QVERIFY(LineHome::settle(10000, [&] { return asked() >= 2; }));
    // The helper gets ways to read Label4, count requests and tell that the pass was shown; its
    // third callback does nothing here.
    troubleTheLine(
        d.h, *d.c, QStringLiteral("0012345678"), 1, [&] { return child<QLabel>(*d.w, "Label4")->text(); }, asked, [] {},
        [&] { return label(*d.w, 0) == QStringLiteral("李四"); });
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrmSSXX)
#include "tst_frmssxx.moc"
