// The card commands end to end: a port on a pseudo-terminal, the simulator
// answering as the controllers and the card-issuing reader.

#include "support/CardListFixtures.h"

#include "cards/CardCommands.h"
#include "cards/CardRuns.h"
#include "session/Session.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

struct AddCase {
    int address;
    QString physical;
    QString card;
    CardLimits limits;
};

// Builds a CardLimits from its eight arguments in order: start and end date, first and last
// weekday, start and end time, then the two lock modes. Null QDate and QTime arguments pass
// through unchanged, and the rows below use them to mean "no dates" or "no times".
CardLimits limits(QDate d1, QDate d2, int w1, int w2, QTime t1, QTime t2, int m1, int m2)
{
    CardLimits l;
    l.startDate = d1;
    l.endDate = d2;
    l.weekStart = w1;
    l.weekEnd = w2;
    l.startTime = t1;
    l.endTime = t2;
    l.lock1Mode = m1;
    l.lock2Mode = m2;
    return l;
}

}  // namespace

// Registering CardLimits and CardOutcome lets QTest::addColumn and QFETCH carry them as row data,
// and lets QCOMPARE print an outcome when a comparison fails.
Q_DECLARE_METATYPE(CardLimits)
Q_DECLARE_METATYPE(CardOutcome)

class CardCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each _data slot first and feeds its rows to the slot of the same name without
    // the suffix.
    void addCardOnTheLine_data();
    void addCardOnTheLine();
    void deleteCardOnTheLine();
    void refusedSendsNothing_data();
    void refusedSendsNothing();
    void callersOptions();
    void readCardOnADisturbedLine();
    void readCard_data();
    void readCard();
    void wrongHeaderThenGoodRead();
    void runsWithoutAWindow_data();
    void runsWithoutAWindow();
};

// Each row pairs the arguments of one add with the single frame the simulator must receive, so the
// rows pin down how addtodoor encodes limits. The "start date alone" and "time from 00:00" rows
// expect the same frame as the rows with no limits at all.
void CardCommandsTest::addCardOnTheLine_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("physical");
    QTest::addColumn<QString>("card");
    QTest::addColumn<CardLimits>("lim");
    QTest::addColumn<QByteArray>("frame");

    const QDate d1(2004, 12, 4), d2(2005, 1, 31);
    const QTime t1(8, 0), t2(18, 30);
    // The eight-digit physical number shows the padding: the test slot expects r.physical to come
    // back as "0012345678".
    const QString p8 = QStringLiteral("12345678"), c = QStringLiteral("000123");
    QTest::newRow("every limit") << 5 << p8 << c << limits(d1, d2, 1, 5, t1, t2, 1, 0)
                                 << hex("05150A00123456780001230405320104310818003015");
    QTest::newRow("five-digit physical, modes 1 and 3")
        << 7 << QStringLiteral("12345") << QStringLiteral("123456")
        << limits(QDate(2005, 3, 1), QDate(2005, 12, 31), 2, 6, t1, t2, 1, 3)
        << hex("07150A00000123451234560505237201310818003026");
    QTest::newRow("no dates, modes 2 and 3") << 5 << p8 << c << limits({}, {}, 1, 5, t1, t2, 2, 3)
                                             << hex("05150A00123456780001230000406000000818003015");
    QTest::newRow("no dates, modes 2 and 1") << 5 << p8 << c << limits({}, {}, 0, 0, {}, {}, 2, 1)
                                             << hex("05150A00123456780001230000402000000000000000");
    QTest::newRow("start date alone") << 5 << p8 << c << limits(d1, {}, 0, 0, {}, {}, 0, 0)
                                      << hex("05150A00123456780001230000000000000000000000");
    QTest::newRow("time from 00:00") << 5 << p8 << c << limits({}, {}, 0, 0, QTime(0, 0), QTime(12, 0), 0, 0)
                                     << hex("05150A00123456780001230000000000000000000000");
    QTest::newRow("weekdays 1 and 7") << 5 << p8 << c << limits({}, {}, 1, 7, {}, {}, 0, 0)
                                      << hex("05150A00123456780001230000000000000000000017");
    QTest::newRow("weekdays 6 and 0") << 5 << p8 << c << limits({}, {}, 6, 0, {}, {}, 0, 0)
                                      << hex("05150A00123456780001230000000000000000000060");
    // Address 0 with a full ten-digit physical number and default CardLimits: the lowest address
    // and the longest physical number are accepted.
    QTest::newRow("address 0") << 0 << QStringLiteral("0000000001") << c << CardLimits{}
                               << hex("00150A00000000010001230000000000000000000000");
}

// Runs one add against a single simulated controller and checks its whole effect: an acknowledged
// outcome, exactly the expected frame, the padded physical number, a port that is closed again,
// and the card stored on the controller.
void CardCommandsTest::addCardOnTheLine()
{
    QFETCH(int, address);
    QFETCH(QString, physical);
    QFETCH(QString, card);
    QFETCH(CardLimits, lim);
    QFETCH(QByteArray, frame);
    LineHome h;
    h.sim.addController(static_cast<quint8>(address));
    // comm is handed to addtodoor unopened. The check after the add shows that addtodoor closes
    // the port again before it returns.
    LinePort comm;
    const CardResult r = addtodoor(comm, address, physical, card, lim, CardSendOptions::issuing(Session::lineParams()));
    QCOMPARE(r.outcome, CardOutcome::Acknowledged);
    // The expected list holds one frame, so any extra frame on the line fails the row, such as a
    // second send of the same add.
    QCOMPARE(h.sim.frames(), QList<QByteArray>{frame});
    // The physical number is left-padded with zeros to ten digits: "12345" comes back as
    // "0000012345", and "0000000001" stays as it is.
    QCOMPARE(r.physical, physical.rightJustified(10, QLatin1Char('0')));
    QVERIFY(!comm.isOpen());
    // The controller was added at this address above, so controller() can be dereferenced here.
    const QList<CardEntry>& held = h.sim.controller(static_cast<quint8>(address))->cards;
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.front().physical, r.physical);
    QCOMPARE(held.front().card, card);
}

// Two cards are added quietly, and then one is deleted by its card number alone. Only the matching
// card goes, and 000124 stays on the controller.
void CardCommandsTest::deleteCardOnTheLine()
{
    LineHome h;
    Controller& c = h.sim.addController(12);
    LinePort comm;
    const CardSendOptions o = CardSendOptions::quiet(Session::lineParams());
    // Default CardLimits ({}) are accepted, and ok() is the success check used here instead of
    // comparing the outcome.
    QVERIFY(addtodoor(comm, 12, QStringLiteral("99"), QStringLiteral("000123"), {}, o).ok());
    QVERIFY(addtodoor(comm, 12, QStringLiteral("98"), QStringLiteral("000124"), {}, o).ok());
    // Clearing the frames drops the two add frames, so the comparison below sees the delete alone.
    h.sim.clearFrames();
    QCOMPARE(delfromdoor(comm, 12, QStringLiteral("000123"), o).outcome, CardOutcome::Acknowledged);
    // delfromdoor takes no physical number, so its frame is built from the address and the card
    // number only.
    QCOMPARE(h.sim.frames(), hexes({"0C050D000123"}));
    QCOMPARE(c.cards.size(), 1);
    QCOMPARE(c.cards.front().card, QStringLiteral("000124"));
    QVERIFY(!comm.isOpen());
}

// Each row breaks one input rule. Some rows break only what the add uses: the physical number, or
// lock mode 4 where the rows above use 0 to 3. For these rows deleteRefused is false, because the
// delete gets only the address and the card. Address 100 is refused, while address 0 was accepted
// above.
void CardCommandsTest::refusedSendsNothing_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("physical");
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("deleteRefused");
    const QString p = QStringLiteral("0012345678"), c = QStringLiteral("000123");
    QTest::newRow("letter in physical") << 1 << QStringLiteral("12a45") << c << 0 << false;
    QTest::newRow("eleven digits") << 1 << QStringLiteral("12345678901") << c << 0 << false;
    QTest::newRow("empty physical") << 1 << QString() << c << 0 << false;
    QTest::newRow("five-digit card") << 1 << p << QStringLiteral("12345") << 0 << true;
    QTest::newRow("letter in card") << 1 << p << QStringLiteral("12a456") << 0 << true;
    QTest::newRow("address 100") << 100 << p << c << 0 << true;
    QTest::newRow("mode 4") << 1 << p << c << 4 << false;
}

// The add must be refused before anything reaches the port, which the empty portMessage shows.
// When the delete is also refused, no frame may arrive at all.
void CardCommandsTest::refusedSendsNothing()
{
    QFETCH(int, address);
    QFETCH(QString, physical);
    QFETCH(QString, card);
    QFETCH(int, mode);
    QFETCH(bool, deleteRefused);
    LineHome h;
    h.sim.addController(1);
    LinePort comm;
    CardLimits l;
    // Only lock2Mode is set, so every other limit stays at its default. The "mode 4" row is then
    // refused for that one field alone.
    l.lock2Mode = mode;
    const CardSendOptions o = CardSendOptions::issuing(Session::lineParams());
    const CardResult r = addtodoor(comm, address, physical, card, l, o);
    QCOMPARE(r.outcome, CardOutcome::Refused);
    QVERIFY(r.portMessage.isEmpty());
    // Comparing the boolean covers both kinds of row with one line. A delete that is not refused
    // may send a frame, so frames are checked only in the refused case.
    QCOMPARE(delfromdoor(comm, address, card, o).outcome == CardOutcome::Refused, deleteRefused);
    if (deleteRefused) {
        // settle gives any frame time to cross the line before its absence is checked. Without it,
        // the empty check could pass only because a frame had not arrived yet.
        LineHome::settle();
        QVERIFY(h.sim.frames().isEmpty());
    }
    // Whichever rows let their delete go out, controller 1 ends with no cards, because no add got
    // through.
    QVERIFY(h.sim.controller(1)->cards.isEmpty());
}

// What sets the callers apart: the extension window's pauses, and whether a
// port that will not open comes with the operator's message.
void CardCommandsTest::callersOptions()
{
    LineHome h;
    h.sim.addController(4);
    LinePort comm;
    // The timer measures the paced add alone, which must take at least 200 ms.
    QElapsedTimer t;
    t.start();
    const CardSendOptions paced = CardSendOptions::paced(Session::lineParams());
    QVERIFY(addtodoor(comm, 4, QStringLiteral("7"), QStringLiteral("000007"), {}, paced).ok());
    QVERIFY(t.elapsed() >= 200);
    QCOMPARE(h.sim.controller(4)->cards.size(), 1);

    // A copy of the line parameters with a port number that has no device, so the next calls
    // cannot open the port.
    LineParams p = Session::lineParams();
    p.portNo = 7;  // no com7 link, no such device
    const CardResult issuing = addtodoor(comm, 4, QStringLiteral("1"), QStringLiteral("000001"), {},
                                         CardSendOptions::issuing(p));
    QCOMPARE(issuing.outcome, CardOutcome::PortNotOpen);
    // Issuing options return the operator's message along with PortNotOpen. Quiet options return
    // the same outcome with no message.
    QCOMPARE(issuing.portMessage, QStringLiteral("串口通信端口没有打开"));
    const CardResult quiet = delfromdoor(comm, 4, QStringLiteral("000007"), CardSendOptions::quiet(p));
    QCOMPARE(quiet.outcome, CardOutcome::PortNotOpen);
    QVERIFY(quiet.portMessage.isEmpty());
    // The delete never reached the controller, so it still holds the card from the paced add.
    QCOMPARE(h.sim.controller(4)->cards.size(), 1);
}

// The reader's answer comes at the line's pace with stray bytes between
// its own: the operator hears of the line, not of a bad read.
void CardCommandsTest::readCardOnADisturbedLine()
{
    LineHome h(LineHome::Wire::Memory);
    h.sim.setReader(1);
    h.sim.reader()->behaviour.paced = h.sim.layCard(QStringLiteral("0012345678"));
    h.sim.setChatter(2);
    LinePort comm;
    QCOMPARE(ReadCard(comm, 1, Session::lineParams()).message(), QStringLiteral("线路上有干扰"));
}

// Each row gives the bytes the peer answers with, the physical number expected from them, and the
// expected message. Trailing extra bytes are ignored ("overlong"). A reply that is not decimal or
// has the wrong length byte gets one message. A reply that is too short gets a different text.
void CardCommandsTest::readCard_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("readerAddress");
    QTest::addColumn<QString>("physical");
    QTest::addColumn<QString>("message");
    QTest::newRow("digits 1 to 0") << hex("0107041234567890") << 1 << QStringLiteral("1234567890") << QString();
    QTest::newRow("leading zeros") << hex("0107040000000123") << 1 << QStringLiteral("0000000123") << QString();
    QTest::newRow("overlong") << hex("01070400000001235555") << 1 << QStringLiteral("0000000123") << QString();
    QTest::newRow("address 0") << hex("0007040000000042") << 0 << QStringLiteral("0000000042") << QString();
    QTest::newRow("not decimal") << hex("01070400000001AB") << 1 << QString() << QStringLiteral("通讯出错");
    QTest::newRow("length byte") << hex("0108040000000123") << 1 << QString() << QStringLiteral("通讯出错");
    QTest::newRow("too short") << hex("01070400000001") << 1 << QString() << QStringLiteral("通信出错");
}

// A RawPeer on port 5 answers with the row's reply. comm is first opened on the controllers' line,
// so ReadCard must move it to the reader's port and close it at the end. peer.received shows that
// exactly one read request was sent.
void CardCommandsTest::readCard()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, readerAddress);
    QFETCH(QString, physical);
    QFETCH(QString, message);
    LineHome h(LineHome::Waits::Short);
    RawPeer peer;
    peer.answer = reply;
    // The row stops here if the peer cannot start on port 5.
    QVERIFY(peer.start(h.home.path(), 5));
    LineParams p = Session::lineParams();
    p.portNo = 5;
    LinePort comm;
    // Left open on the controllers' line: the read puts it on the reader's.
    QVERIFY(comm.open(Session::lineParams()).ok());
    const ReadCardResult r = ReadCard(comm, static_cast<quint8>(readerAddress), p);
    QCOMPARE(r.physical, physical);
    QCOMPARE(r.message(), message);
    QCOMPARE(peer.received, QList<QByteArray>{CardFrames::readCard(static_cast<quint8>(readerAddress))});
    QVERIFY(!comm.isOpen());
}

// A reply from the wrong address gives BadReply and a closed port. Next, a reply split in two is
// still read whole. Last, an empty reader gives the no-answer message.
void CardCommandsTest::wrongHeaderThenGoodRead()
{
    LineHome h;
    Reader& reader = h.sim.setReader(2);
    QVERIFY(h.sim.layCard(QStringLiteral("12345678")));
    reader.behaviour.wrongAddress = true;
    LinePort comm;
    ReadCardResult r = ReadCard(comm, 2, Session::lineParams());
    QCOMPARE(r.outcome, ReadCardResult::Outcome::BadReply);
    QVERIFY(!comm.isOpen());

    reader.behaviour.wrongAddress = false;
    // The reply arrives split after four bytes with a 500 ms pause, and the read must gather both
    // pieces across the pause.
    reader.behaviour.splitAt = 4;
    reader.behaviour.splitGapMs = 500;
    r = ReadCard(comm, 2, Session::lineParams());
    QCOMPARE(r.physical, QStringLiteral("0012345678"));
    // Each ReadCard sent the same single request, and the split reply caused no resend.
    QCOMPARE(h.sim.frames(), hexes({"02020B", "02020B"}));

    // No card on the reader: nothing comes back.
    const LineWaitScope quick = LineWaitScope::shortWaits();
    QVERIFY(h.sim.layCard(QString()));
    QCOMPARE(ReadCard(comm, 2, Session::lineParams()).message(), QStringLiteral("通信出错"));
    QVERIFY(!comm.isOpen());
}

// Controllers 1 and 15 hold 000001 and 123456, 3 none. Outcomes (PairOutcome): 0 done, 1 not held, 2 already held, 5 no answer.
void CardCommandsTest::runsWithoutAWindow_data()
{
    // The removal row traces as follows: controller 1 removes its card (0), 15 is silent (5) and
    // is retried (0), and 3 never held the card (1). Controller 1 then holds only 123456.
    QTest::addColumn<QString>("run");
    QTest::addColumn<int>("silent");     // until its first pair fails, which is sent again
    QTest::addColumn<int>("stopAt");     // the run stops before this pair (0: never)
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("onOne");  // what controller 1 holds afterwards
    // The sink stops the resend before its second pair, so one outcome is recorded and controller
    // 1 is left holding 000001 alone.
    QTest::newRow("resend, stopped") << "resend" << 0 << 2 << "0" << "000001";
    QTest::newRow("resend") << "resend" << 0 << 0 << "0 0" << "000001 123456";
    QTest::newRow("removal, retried") << "remove" << 15 << 0 << "0 5 0 1" << "123456";
    // Controller 1 already holds 000001 (2). Controller 3 is silent once (5), and its retry goes
    // through (0).
    QTest::newRow("extension, retried") << "extend" << 3 << 0 << "2 5 0" << "000001 123456";
}

void CardCommandsTest::runsWithoutAWindow()
{
    QFETCH(QString, run);
    QFETCH(int, silent);
    QFETCH(int, stopAt);
    LineHome h(LineHome::Waits::Short);
    cardsOnOneAndFifteen(h, {3});
    if (silent)
        h.sim.controller(quint8(silent))->behaviour.silent = true;
    QStringList outcomes;
    // Records each pair's outcome and makes that pair's controller answer from now on, so a retry
    // succeeds. It asks for Retry only on NoAnswer and moves on otherwise.
    const PairAnswer answer = [&](const RunPair& p) {
        outcomes << QString::number(int(p.outcome));
        h.sim.controller(quint8(p.address))->behaviour.silent = false;
        return p.outcome == PairOutcome::NoAnswer ? RunStep::Retry : RunStep::Next;
    };
    struct : CardRunSink {
        int stopAt = 0;
        // advance ends the run when the count of pairs done equals stopAt.
        bool advance(int done) override { return done != stopAt; }
    } sink;
    sink.stopAt = stopAt;
    LinePort port;
    const LineParams lp = Session::lineParams();
    const QSqlDatabase db = h.home.db();
    // All three runs share the sink and the answer callback. resend reports through
    // ResendResult::End, and the other two runs report through RunEnd.
    const bool finished = run == "resend" ? CardRuns::resend(port, lp, db, 1, sink, answer).end == CardRuns::ResendResult::End::Finished
        : (run == "remove" ? CardRuns::removeCards(port, lp, db, {{1, "000001"}, {15, "000001"}, {3, "000001"}}, QDate(2024, 5, 6), sink, answer)
                           : CardRuns::extendCards(port, lp, db, {{"000001", "77"}}, {1, 3}, {}, sink, answer)).end == RunEnd::Finished;
    QTEST(outcomes.join(QLatin1Char(' ')), "outcomes");
    // A run counts as finished exactly when no stop was set.
    QCOMPARE(finished, stopAt == 0);
    QVERIFY(!port.isOpen());
    QTEST(heldCards(h.sim, 1).join(QLatin1Char(' ')), "onOne");
    for (quint8 a : {1, 15, 3})
        QVERIFY(!finished || heldCards(h.sim, a) == fakaCards(h, a));
}

QTEST_MAIN(CardCommandsTest)
#include "tst_cardcommands.moc"
