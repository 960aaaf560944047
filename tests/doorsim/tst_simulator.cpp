// The simulator answers every command of the line as its device would,
// keeps the devices' state, and misbehaves on request.

#include "support/Controls.h"
#include "support/SimulatorReplies.h"
#include "doorsim/MemoryLine.h"
#include "link/CommandFrame.h"
#include "link/LinePort.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;


// Drives the simulator through a LinePort, the port the program uses, and checks the bytes each
// command gets back and the state the controllers keep afterwards. init builds a fresh temporary
// folder, simulator and port for every test, with controllers at 1 and 5 and the reader at 1, and
// cleanup tears them down in reverse order. Most tests join port and simulator through an
// in-memory line whose clock a test can advance; the three tests named in init use the simulator's
// own link in the folder instead. ask and noAnswer wrap one exchange each, and frames() lists the
// whole frames the simulator took, answered or not.
class TestSimulator : public QObject {
    Q_OBJECT

    QTemporaryDir* home_ = nullptr;
    Simulator* sim_ = nullptr;
    // Empty for the terminal tests; it is built over *sim_, so cleanup resets it before the
    // simulator is deleted.
    std::optional<MemoryLine> wire_;  // or the terminal, end to end
    LinePort* port_ = nullptr;

    // The tests compare this with sums in microseconds, such as 400'000 + 3125 + 50'000.
    static qint64 usSince(LineClock::Time start) { return (LineClock::now() - start).count(); }

    // awaited is the length of the whole reply expected, e.g. 15 bytes for a status query.
    QByteArray ask(const QByteArray& frame, int awaited) { return SimulatorReplies::wholeReply(*port_, frame, awaited); }

    // Sends a frame that gets no answer; true when none came.
    bool noAnswer(const QByteArray& frame)
    {
        // Any outcome other than a timeout, including a reply the port does not accept, counts as
        // an answer and returns false.
        const ExchangeResult r = port_->exchange(frame, ExchangeOptions::echo(300ms));
        return r.status == ExchangeStatus::TimedOut;
    }

private slots:
    void init()
    {
        home_ = new QTemporaryDir;
        sim_ = new Simulator;
        // These three run end to end through the simulator's link in the folder; every other test
        // gets a MemoryLine.
        static const QByteArrayList terminal{"statusQuery", "collectRecords", "theProgram"};
        if (!terminal.contains(QTest::currentTestFunction()))
            wire_.emplace(*sim_, home_->path(), 1);
        else
            QVERIFY(sim_->start() && sim_->makeLink(home_->path(), 1));
        sim_->addController(1);
        sim_->addController(5);
        // The reader shares address 1 with controller 1; a ReadCard frame to 1 is answered by the
        // reader.
        sim_->setReader(1);
        port_ = new LinePort;
        // The port finds the line through the folder alone, its other options left at their
        // defaults.
        QVERIFY(port_->open({.programFolder = home_->path()}).ok());
    }
    void cleanup()
    {
        // Port first, then the line, then the simulator it was built over, then the folder.
        delete port_;
        wire_.reset();
        delete sim_;
        delete home_;
    }

    void statusQuery()
    {
        Controller* c = sim_->controller(1);
        c->setClock(QDateTime(QDate(2004, 12, 7), QTime(10, 23, 45)));
        c->lockDelay[0] = 7;
        c->lockDelay[1] = 70;
        // 258 records make the count 0x0102, so both count bytes are tested.
        for (int i = 0; i < 258; ++i)
            c->records.append({QStringLiteral("000001"), QDateTime(QDate(2004, 12, 1), QTime(8, 0)), 1});
        const QByteArray r = ask(hex("010204"), 15);
        QCOMPARE(r.size(), 15);
        // Address 01, record count 0102, lock delays 07 and 46 (70), then the clock 04 12 07 10
        // 23, written in hex digits.
        QCOMPARE(r.left(10), hex("01 0102 07 46 04 12 07 10 23"));
        // The controller's clock runs on meanwhile.
        QVERIFY(r.at(10) == char(0x45) || r.at(10) == char(0x46));
        QCOMPARE(r.mid(11), hex("02 02 10 00"));  // Tuesday; version 2.10
    }

    void clearRecordsAndLists()
    {
        Controller* c = sim_->controller(1);
        c->pass(QStringLiteral("000123"), 1);
        c->cards.append({QStringLiteral("000123"), QStringLiteral("0000000123"), QByteArray(11, '\0')});
        QCOMPARE(ask(hex("010206"), 1), hex("01"));
        QVERIFY(c->records.isEmpty());
        QCOMPARE(c->cards.size(), 1);
        QCOMPARE(ask(hex("01020C"), 1), hex("01"));
        QVERIFY(c->cards.isEmpty());
        QCOMPARE(ask(hex("010211"), 3), hex("010000"));
    }

    void setTimeAndDate()
    {
        Controller* c = sim_->controller(5);
        // 23:59:59, each field written in hex digits.
        QCOMPARE(ask(hex("050508235959"), 1), hex("05"));
        // 2010-01-02, a Saturday: weekday 6 in the top three bits of the month.
        QCOMPARE(ask(hex("05050910C102"), 1), hex("05"));
        QCOMPARE(c->clock().date(), QDate(2010, 1, 2));
        QCOMPARE(c->weekdayCode(), 6);
        const QByteArray status = ask(hex("050204"), 15);
        // The status shows month 01: the weekday bits are not part of the month here, and come at
        // byte 11 instead.
        QCOMPARE(status.mid(5, 3), hex("100102"));
        QCOMPARE(status.at(11), char(0x06));
        // A time that is no time of day is not taken.
        QVERIFY(noAnswer(hex("050508246000")));
    }

    void lockDelaysAndOpening()
    {
        // Lock 1 stays open 5 s once opened: far longer than the polls
        // below take on the line.
        QCOMPARE(ask(hex("01050E460000"), 1), hex("01"));
        // Lock 2's delay is FF, 255.
        QCOMPARE(ask(hex("01051EFF0000"), 1), hex("01"));
        // Status bytes 3 and 4 hold the two delays just set.
        QCOMPARE(ask(hex("010204"), 15).mid(3, 2), hex("46FF"));

        // Each 1F poll answers the address and one state byte; opening lock 2 and then lock 1
        // takes it from 22 to 42 to 44.
        QCOMPARE(ask(hex("01021F"), 2), hex("0122"));
        QCOMPARE(ask(hex("010220"), 1), hex("01"));   // open lock 2 for 255/14 s
        QCOMPARE(ask(hex("01021F"), 2), hex("0142"));
        QCOMPARE(ask(hex("010210"), 1), hex("01"));   // and lock 1
        QCOMPARE(ask(hex("01021F"), 2), hex("0144"));
        // force[1] is lock 2; forcing it closed turns the state byte from 44 to 24.
        sim_->controller(1)->force[1] = Controller::Force::Closed;
        QCOMPARE(ask(hex("01021F"), 2), hex("0124"));
    }

    void addAndDeleteCards()
    {
        // Card 000123, physical 12345678, 2004-12-04 to 2005-01-31, lock 1
        // in only, lock 2 in and out, weekdays 1 to 5, 08:00 to 18:30.
        QCOMPARE(ask(hex("05150A0012345678000123040532010431081800301" "5"), 1), hex("05"));
        Controller* c = sim_->controller(5);
        QCOMPARE(c->cards.size(), 1);
        const CardEntry& e = c->cards.first();
        QCOMPARE(e.card, QStringLiteral("000123"));
        QCOMPARE(e.physical, QStringLiteral("0012345678"));
        QCOMPARE(e.startDate(), QDate(2004, 12, 4));
        QCOMPARE(e.endDate(), QDate(2005, 1, 31));
        QCOMPARE(e.lock1Mode(), 1);
        QCOMPARE(e.lock2Mode(), 0);
        QCOMPARE(e.startTime(), QTime(8, 0));
        QCOMPARE(e.endTime(), QTime(18, 30));
        QCOMPARE(e.weekStart(), 1);
        QCOMPARE(e.weekEnd(), 5);

        // Without limits; the same card number again replaces the entry.
        QCOMPARE(ask(hex("05150A0012345678000123" "0000406000000000000000"), 1), hex("05"));
        QCOMPARE(c->cards.size(), 1);
        QVERIFY(!c->cards.first().startDate().isValid());
        QVERIFY(!c->cards.first().startTime().isValid());
        QCOMPARE(c->cards.first().lock1Mode(), 2);
        QCOMPARE(c->cards.first().lock2Mode(), 3);

        // A full memory gives no echo.
        c->cardCapacity = 1;
        QVERIFY(noAnswer(hex("05150A0000000001000999" "0000000000000000000000")));
        QCOMPARE(c->cards.size(), 1);

        // 0D deletes by card number, here 000123.
        QCOMPARE(ask(hex("05050D000123"), 1), hex("05"));
        QVERIFY(c->cards.isEmpty());
        // Deleting a card it does not hold is acknowledged as well.
        QCOMPARE(ask(hex("05050D000777"), 1), hex("05"));
    }

    void readCardOnTheReader()
    {
        QVERIFY(sim_->layCard(QStringLiteral("1234567890")));
        QCOMPARE(ask(hex("01020B"), 8), hex("01070412345678" "90"));
        QVERIFY(sim_->layCard(QStringLiteral("123")));
        // A short number is padded with leading zeros to ten digits.
        QCOMPARE(ask(hex("01020B"), 8), hex("0107040000000123"));
        // No card on it: no answer. Nor does a controller answer ReadCard.
        QVERIFY(sim_->layCard(QString()));
        QVERIFY(noAnswer(hex("01020B")));
        // With the reader moved to 9, controller 5 does not answer ReadCard and 9 does.
        sim_->setReader(9);
        QVERIFY(sim_->layCard(QStringLiteral("0000000001")));
        QVERIFY(noAnswer(hex("05020B")));
        QCOMPARE(ask(hex("09020B"), 8), hex("0907040000000001"));
    }

    void collectRecords()
    {
        Controller* c = sim_->controller(1);
        // An empty memory gives the address and a zero count only.
        QCOMPARE(ask(hex("010211"), 3), hex("010000"));
        c->records.append({QStringLiteral("000123"), QDateTime(QDate(2004, 12, 5), QTime(8, 5)), 1});
        c->records.append({QStringLiteral("654321"), QDateTime(QDate(2005, 1, 31), QTime(23, 59)), 4});
        // 25 bytes: address, count 0002, then eleven bytes per record holding the card number,
        // date, time and channel.
        QCOMPARE(ask(hex("010211"), 25), hex("010002"
                                             "01 000123 041205 0805 01 00"
                                             "01 654321 050131 2359 04 00"));
        // Collecting does not clear the memory.
        QCOMPARE(c->records.size(), 2);
    }

    void passesAndTheirAcknowledgement()
    {
        Controller* c = sim_->controller(1);
        c->cards.append({QStringLiteral("000123"), QStringLiteral("0012345678"), QByteArray(11, '\0')});
        // No pass waiting: the data bytes are all zero.
        QCOMPARE(ask(hex("01021B"), 9), hex("010800000000000000"));
        // A pass by card number is reported with that card's physical number from the card list,
        // 0012345678, and its channel, 03.
        QVERIFY(c->pass(QStringLiteral("000123"), 3));
        // A ten-digit number not in the list is taken as a physical number; its record keeps the
        // last six digits, 999999.
        QVERIFY(c->pass(QStringLiteral("0099999999"), 2));
        QCOMPARE(ask(hex("01021F"), 2), hex("0144"));
        QCOMPARE(ask(hex("01021B"), 9), hex("010804001234567803"));
        // Asked again before the acknowledgement: the same pass.
        QCOMPARE(ask(hex("01021B"), 9), hex("010804001234567803"));
        // 02 acknowledges the pass on show without an echo, and the next 1B shows the next pass.
        QVERIFY(noAnswer(hex("010202")));
        QCOMPARE(ask(hex("01021B"), 9), hex("010804009999999902"));
        QVERIFY(noAnswer(hex("010202")));
        // After both are acknowledged, none waits.
        QCOMPARE(ask(hex("01021B"), 9).at(2), char(0x00));
        // Both passes were stored as records, with the card numbers.
        QCOMPARE(c->records.size(), 2);
        QCOMPARE(c->records.at(0).card, QStringLiteral("000123"));
        QCOMPARE(c->records.at(1).card, QStringLiteral("999999"));
        // Channel 5 and a number with letters are refused.
        QVERIFY(!c->pass(QStringLiteral("000123"), 5));
        QVERIFY(!c->pass(QStringLiteral("12ab"), 1));
    }

    void framesNobodyTakes()
    {
        QVERIFY(noAnswer(hex("070204")));       // no controller 7
        QVERIFY(noAnswer(hex("010504000000")));  // StatusQuery with the wrong length
        QVERIFY(noAnswer(hex("010255")));       // unknown command
        // All three frames were recorded, though none was answered.
        QCOMPARE(sim_->frames().size(), 3);
    }

    void resynchronisesOnGarbage()
    {
        // A stray byte before a frame is skipped.
        QVERIFY(port_->send(hex("FF010206")));
        // Only the reply to 010206 arrives: the FF before it was dropped.
        QVERIFY(port_->waitForBytes(1, 2s));
        QCOMPARE(port_->read(), hex("01"));
        // A cut frame is given up, and the next frame is taken whole.
        QVERIFY(port_->send(hex("010508")));
        // 010508 announces six bytes but only three come; advancing the line clock 200 ms makes
        // the simulator give it up.
        wire_->clock().advance(200ms);
        QCOMPARE(ask(hex("010206"), 1), hex("01"));
        // So is a stray byte after a frame (the answer comes while it is
        // still on its way: the port drops it as no answer to the write).
        QSignalSpy replied(sim_, &Simulator::replyQueued);
        QVERIFY(port_->send(hex("01020600")));
        wire_->clock().advance(200ms);
        // The reply to 01020600 was queued once; the trailing 00 started no frame.
        QCOMPARE(replied.size(), 1);
        QCOMPARE(ask(hex("01020C"), 1), hex("01"));
        // Four frames: FF, the cut frame and the trailing 00 are not among them.
        QCOMPARE(sim_->frames().size(), 4);
    }

    void misbehaviour()
    {
        Behaviour& b = sim_->controller(1)->behaviour;
        b.wrongAddress = true;
        // A wrong-address controller answers 02 to a frame for 01.
        QCOMPARE(ask(hex("010206"), 1), hex("02"));
        b.wrongAddress = false;

        b.delayMs = 400;
        // 3125 µs matches three bytes of ten bits each at 9600 baud: 30 / 9600 s.
        const LineClock::Time start = LineClock::now();
        QCOMPARE(ask(hex("010206"), 1), hex("01"));
        // After the frame's line time (3.125 ms), and the look for more.
        QCOMPARE(usSince(start), 400'000 + 3125 + 50'000);
        b.delayMs = 0;

        // The gap is far longer than the look after the first piece.
        b.splitAt = 3;
        b.splitGapMs = 2000;
        QVERIFY(port_->send(hex("010204")));
        QVERIFY(port_->waitForBytes(3, 2s));
        wire_->clock().advance(100ms);
        // 100 ms on, still only the first piece is there.
        QCOMPARE(port_->bytesAvailable(), 3);
        QVERIFY(port_->waitForBytes(15, 5s));
    }

    void pacedAtTheLineSpeed()
    {
        Controller* c = sim_->controller(1);
        // A control command fills controller 1 with 100 records.
        QCOMPARE(sim_->command(QStringLiteral("records 1 100")), QStringLiteral("ok"));
        QCOMPARE(c->records.size(), 100);
        c->behaviour.paced = true;
        sim_->setBaud(9600);
        // Three header bytes and eleven per record: 1103 bytes.
        const int bytes = 3 + 100 * 11;
        const LineClock::Time start = LineClock::now();
        QVERIFY(port_->send(hex("010211")));
        QVERIFY(port_->waitForBytes(bytes, 10s));
        // The frame's line time, then the last byte's ten bits each at
        // 9600 baud (1149 ms), to the microsecond.
        QCOMPARE(usSince(start), 3125 + (bytes * 10'000'000LL + 9599) / 9600);
    }

    void stateRoundTrip()
    {
        Controller* c = sim_->controller(5);
        c->setClock(QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
        c->lockDelay[0] = 28;
        // The same limits as the card in addAndDeleteCards, read back below as start date
        // 2004-12-04.
        c->cards.append({QStringLiteral("000123"), QStringLiteral("0012345678"), hex("0405320104310818003015")});
        c->pass(QStringLiteral("000123"), 2, QDateTime(QDate(2024, 5, 1), QTime(7, 59)));
        c->behaviour.silent = true;
        QVERIFY(sim_->layCard(QStringLiteral("0000000042")));

        const QJsonObject dumped = sim_->state();
        // Index 1 holds controller 5, the second one added.
        const QJsonObject five = dumped.value(QStringLiteral("controllers")).toArray().at(1).toObject();
        QCOMPARE(five.value(QStringLiteral("address")).toInt(), 5);
        QCOMPARE(five.value(QStringLiteral("cards")).toArray().at(0).toObject().value(QStringLiteral("startDate")).toString(),
                 QStringLiteral("2004-12-04"));
        QCOMPARE(five.value(QStringLiteral("records")).toArray().at(0).toObject().value(QStringLiteral("at")).toString(),
                 QStringLiteral("2024-05-01T07:59"));

        Simulator other;
        QString why;
        // why carries the reason when loading fails.
        QVERIFY2(other.loadState(dumped, &why), qPrintable(why));
        QCOMPARE(other.addresses(), (QList<quint8>{1, 5}));
        Controller* copy = other.controller(5);
        QCOMPARE(copy->lockDelay[0], quint8(28));
        QCOMPARE(copy->cards.first().limits, hex("0405320104310818003015"));
        QCOMPARE(copy->records.size(), 1);
        QCOMPARE(copy->passes.first().physical, QStringLiteral("0012345678"));
        QVERIFY(copy->behaviour.silent);
        // Only closeness is checked, since the loaded clock runs on from the dumped time.
        QVERIFY(qAbs(copy->clock().secsTo(QDateTime(QDate(2024, 5, 1), QTime(8, 0)))) < 5);
        QCOMPARE(other.reader()->card, QStringLiteral("0000000042"));

        QJsonObject broken = dumped;
        // A controller entry without an address is refused.
        broken.insert(QStringLiteral("controllers"), QJsonArray{QJsonObject{{QStringLiteral("cards"), QJsonArray{}}}});
        QVERIFY(!other.loadState(broken, &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(other.addresses(), (QList<quint8>{1, 5}));  // unchanged
    }

    void controlCommands()
    {
        const QString ok = QStringLiteral("ok");
        QCOMPARE(sim_->command(QStringLiteral("controller 42")), ok);
        QVERIFY(sim_->controller(42));
        QCOMPARE(sim_->command(QStringLiteral("pass 42 000555 1")), ok);
        QCOMPARE(sim_->controller(42)->records.size(), 1);
        QCOMPARE(sim_->command(QStringLiteral("card 0012345678")), ok);
        QCOMPARE(sim_->reader()->card, QStringLiteral("0012345678"));
        QCOMPARE(sim_->command(QStringLiteral("card none")), ok);
        QVERIFY(sim_->reader()->card.isEmpty());
        QCOMPARE(sim_->command(QStringLiteral("silent 42 on")), ok);
        QCOMPARE(sim_->command(QStringLiteral("slow reader 250")), ok);
        QCOMPARE(sim_->command(QStringLiteral("split 42 4 100")), ok);
        // all reaches every device, the controllers and the reader alike.
        QCOMPARE(sim_->command(QStringLiteral("wrong all on")), ok);
        QVERIFY(sim_->controller(1)->behaviour.wrongAddress && sim_->reader()->behaviour.wrongAddress);
        QVERIFY(sim_->controller(42)->behaviour.silent);
        QCOMPARE(sim_->reader()->behaviour.delayMs, 250);
        QCOMPARE(sim_->controller(42)->behaviour.splitAt, 4);
        QCOMPARE(sim_->command(QStringLiteral("lock 42 2 open")), ok);
        QVERIFY(sim_->controller(42)->lockOpen(2));
        QCOMPARE(sim_->command(QStringLiteral("clock 42 2030-01-02T03:04:05")), ok);
        QCOMPARE(sim_->controller(42)->clock().date(), QDate(2030, 1, 2));

        const QString file = home_->filePath(QStringLiteral("state.json"));
        // Dump to a file, remove 42, and loading the file brings 42 back.
        QCOMPARE(sim_->command(QStringLiteral("dump ") + file), ok);
        QCOMPARE(sim_->command(QStringLiteral("remove 42")), ok);
        QVERIFY(!sim_->controller(42));
        QCOMPARE(sim_->command(QStringLiteral("load ") + file), ok);
        QVERIFY(sim_->controller(42));
        QVERIFY(QJsonDocument::fromJson(sim_->command(QStringLiteral("dump")).toUtf8()).isObject());

        // Each is refused with a reply starting "error": channel 9, a pass to an address with no
        // controller, address 100, a missing controller, eleven digits, lock 3, a missing file and
        // an unknown command.
        for (const char* wrong : {"pass 42 000555 9", "pass 43 000555 1", "controller 100", "silent 7 on",
                                  "card 12345678901", "lock 42 3 open", "load /nonexistent", "fly away"})
            QVERIFY2(sim_->command(QString::fromLatin1(wrong)).startsWith(QLatin1String("error")), wrong);
        // A line starting with # is a comment and gets an empty reply.
        QVERIFY(sim_->command(QStringLiteral("# a comment")).isEmpty());
    }

    void theProgram()
    {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/doorsim/doorsim");
        if (!QFileInfo::exists(program))
            QSKIP("the doorsim program is not built beside the tests");
        QProcess help;
        help.start(program, {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
        QVERIFY(text.contains(QLatin1String("--link")));
        QVERIFY(text.contains(QLatin1String("pass ADDR NUMBER CHANNEL")));

        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("door-home"));  // made by the simulator
        QProcess sim;
        sim.start(program, {QStringLiteral("--link"), home, QStringLiteral("--port"), QStringLiteral("3"),
                            QStringLiteral("--controllers"), QStringLiteral("2,7-8"), QStringLiteral("-q")});
        QVERIFY(sim.waitForStarted(10000));
        const QString link = home + QStringLiteral("/com3");
        // The link com3 for port 3 appears in the folder once the simulator is up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
        // Control commands go to the program's standard input, one per line.
        sim.write("pass 8 000321 2\n");
        LinePort port;
        QVERIFY(port.open({.portNo = 3, .programFolder = home}).ok());
        QCOMPARE(port.exchange(hex("070206")).status, ExchangeStatus::Ok);
        ExchangeOptions o;
        o.awaitedBytes = 9;
        o.read = ReadMode::All;
        // Retried until the pass given on stdin has reached controller 8.
        QTRY_COMPARE_WITH_TIMEOUT(port.exchange(hex("08021B"), o).reply, hex("080804000000032102"), 10000);
        port.close();
        sim.write("quit\n");
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 0);
        // Quitting removes the link again.
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
