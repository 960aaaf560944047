// 打印报表 of 打卡数据查询 on a site's many records: the question before a
// long print, and 取消 at each step of it.
#include "records/Frmque.h"
#include "reports/ReportPrint.h"
#include "support/ReportCapture.h"
#include "support/ScriptedPrompter.h"
#include "ui/WorkProgress.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Many passes of 500 people, enough that the question comes.
void seed(TestHome& home, int records)
{
    // Seeds 500 people, with cards 000001 to 000500 in 一号楼, so that every pass seeded below has a
    // person to join.
    home.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                             "INSERT INTO people (卡号, 姓名, 部门) SELECT printf('%06d', i), '业主' || i, '一号楼' FROM n"));
    // Seeds `records` passes, and each maps to a seeded card through i % 500 + 1; for example, i =
    // 500 gives card 000001. The address runs from 0 to 99, the time is i seconds past midnight
    // modulo a day, and flag runs from 1 to 4.
    home.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO data (地址, 卡号, 日期, 时间, flag, flagIO) SELECT i % 100, printf('%06d', i % 500 + 1), "
                             "'2024-03-05', time(i % 86400, 'unixepoch'), i % 4 + 1, '锁一进' FROM n")
                  .arg(records));
}

// Clicks the progress window's 取消 once it says `step`, as an operator who
// sees it would; the click reaches it only if the work lets events through.
class CancelAt : public QObject {
public:
    // The filter sees every object's events while this object lives, and the destructor takes it
    // off again, so only work started inside its scope is cancelled.
    explicit CancelAt(const QString& step) : step_(step) { qApp->installEventFilter(this); }
    ~CancelAt() override { qApp->removeEventFilter(this); }
    bool clicked = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* label = qobject_cast<QLabel*>(o);
        // A paint of a label with the step's text means the progress window is on screen at that
        // step.
        if (!clicked && e->type() == QEvent::Paint && label && label->text() == step_) {
            if (auto* stop = label->window()->findChild<QPushButton*>(QStringLiteral("WorkProgressCancel"))) {
                // Setting the flag before the click is queued keeps it to a single click, however
                // often the label paints again.
                clicked = true;
                // Queued, so the click runs after this paint finishes and only when the event loop
                // next runs.
                QMetaObject::invokeMethod(stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); }, Qt::QueuedConnection);
            }
        }
        // Returning false lets the label paint as usual.
        return false;
    }

private:
    QString step_;
};

int staged(const TestHome& home)
{
    // Rows left in dataPT, the staging table of a print.
    return home.scalar(QStringLiteral("SELECT count(*) FROM dataPT")).toInt();
}

}  // namespace

class TestPrintWork : public QObject {
    Q_OBJECT
private slots:
    // No delay makes the progress window appear at once; cleanup sets it back to 400 ms.
    void init() { WorkProgress::setDelayMs(0); }
    void cleanup() { WorkProgress::setDelayMs(400); }

    void aLongPrintAsksFirst_data();
    void aLongPrintAsksFirst();
    void cancelLeavesNothingStaged_data();
    void cancelLeavesNothingStaged();
};

void TestPrintWork::aLongPrintAsksFirst_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("answer");   // to the question, when one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("printed");
    // 300 passes stay below the question, so the No answer is never used.
    QTest::newRow("a day's passes") << 300 << int(Prompter::Answer::No) << false << 300;
    // With 20000 passes the question comes, and a No leaves nothing shown or staged.
    QTest::newRow("a year's, not printed") << 20000 << int(Prompter::Answer::No) << true << 0;
    QTest::newRow("a year's, printed") << 20000 << int(Prompter::Answer::Yes) << true << 20000;
}

void TestPrintWork::aLongPrintAsksFirst()
{
    QFETCH(int, records);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, printed);
    TestHome home;
    ScriptedPrompter prompts;
    KeepingViewer viewer;
    seed(home, records);
    Frmque w;
    prompts.answerNext(Prompter::Answer(answer));
    // The checks follow straight after the click, so the question and the print all happen inside
    // it.
    w.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QCOMPARE(prompts.shown.size(), asked ? 1 : 0);
    if (asked) {
        const QString question = prompts.last();
        QVERIFY2(question.contains(QString::number(records)), qPrintable(question));
        // The question must name the page count that pagesFor estimates. If that estimate is
        // empty, the page count is 0, and the check that it exceeds kAskAbovePages fails.
        const qint64 pages = RecordQuery::report(home.db()).pagesFor(records, nullptr).value_or(0);
        QVERIFY2(pages > ReportPrint::kAskAbovePages && question.contains(QStringLiteral("约 %1 页").arg(pages)),
                 qPrintable(question));
    }
    QCOMPARE(viewer.shown.size(), printed > 0 ? 1 : 0);
    // The staged row count must match the rows the viewer got, and it is 0 when the answer is No.
    QCOMPARE(staged(home), printed);
    if (printed)
        QCOMPARE(viewer.shown.first().rowCount(), qint64(printed));
}

void TestPrintWork::cancelLeavesNothingStaged_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("staging") << QStringLiteral("正在准备打印数据…");
    QTest::newRow("layout") << QStringLiteral("正在排版…");
    QTest::newRow("PDF") << QStringLiteral("正在保存PDF文件…");
}

void TestPrintWork::cancelLeavesNothingStaged()
{
    QFETCH(QString, step);
    TestHome home;
    ScriptedPrompter prompts;
    KeepingViewer viewer;
    // 60000 passes, so each step lasts long enough to be seen and cancelled.
    seed(home, 60000);
    // This leftover row must be gone after a cancel too, since the final staged count is 0.
    home.exec(QStringLiteral("INSERT INTO dataPT (卡号) VALUES ('000001')"));   // an earlier print's
    Frmque w;
    // Yes, so the work goes past the question into the step being cancelled.
    prompts.answerNext(Prompter::Answer::Yes);
    const QString pdf = home.file(QStringLiteral("drda2.pdf"));
    {
        CancelAt cancel(step);
        w.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        if (!viewer.shown.isEmpty())
            QCOMPARE(ReportPrint::savePdf(&w, viewer.shown.first(), pdf).status, ReportOutcome::Status::Cancelled);
        QVERIFY(cancel.clicked);
    }
    // Only the PDF row gets as far as the viewer.
    QCOMPARE(viewer.shown.size(), step.contains(QStringLiteral("PDF")) ? 1 : 0);
    QCOMPARE(staged(home), 0);
    QVERIFY(!QFile::exists(pdf));
    // No box told of a failure: only the question was asked.
    QCOMPARE(prompts.shown.size(), 1);
}

QTEST_MAIN(TestPrintWork)
#include "tst_printwork.moc"
