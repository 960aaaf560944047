/*
 * Tests drive the FrmRigS account window through its named child widgets against a fresh TestHome
 * database, then read the user table back to see what each click stored. The helpers insert
 * accounts with digested passwords, read one column of one account, and count all rows. Home sets
 * Session::CurrentUser, and the tests change it before they build a Window, because which buttons
 * are enabled follows the flags of that operator's row. A ScriptedPrompter is built before the
 * clicks whose prompts a test checks, and its shown list and texts() are read afterwards. The
 * cheapDigests member lasts as long as the test object.
 */
#include "admin/FrmRigS.h"
#include "support/OperatorInput.h"
#include "admin/Operators.h"
#include "session/Session.h"
#include "db/Password.h"
#include "support/DigestCostScope.h"
#include "support/ScriptedPrompter.h"
#include "support/TestHome.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// An account with the given flags; `manager` also gives it r0.
void addAccount(const TestHome& home, const QString& name, const QString& password, bool usersetting,
                bool usermanage, bool r0 = false)
{
    // The password goes through Password::digest before it is bound, so the row holds a digest and
    // the window's lookups can verify it. The flags are stored as 0 or 1, and every rN column
    // other than r0 keeps the table's default.
    home.exec(QStringLiteral("INSERT INTO user (sysname, syspword, usersetting, usermanage, r0) VALUES (?, ?, ?, ?, ?)"),
              {name, Password::digest(password), int(usersetting), int(usermanage), int(r0)});
}

QVariant field(const TestHome& home, const QString& name, const QString& column)
{
    // The column name is pasted into the statement text because a placeholder can bind only
    // values. The account name is bound, so names with quotes need no escaping.
    return home.scalar(QStringLiteral("SELECT %1 FROM user WHERE sysname = ?").arg(column), {name});
}

int accounts(const TestHome& home)
{
    // The count includes the built-in quorvy row, so a fresh home plus one added account gives 2.
    return home.scalar(QStringLiteral("SELECT count(*) FROM user")).toInt();
}

// A fresh database with the built-in operator logged in.
struct Home : TestHome {
    // TestHome, the base, is built before this body runs, so the database exists by the time any
    // Window reads the logged-in operator.
    Home() { Session::CurrentUser = QStringLiteral("quorvy"); }
};

// The members are initialised in declaration order, so w is fully built before the findChild
// lookups run. A wrong object name gives nullptr, and layoutAndCaptions checks for that before any
// other test relies on the pointers.
struct Window {
    FrmRigS w;
    QLineEdit* name = w.findChild<QLineEdit*>(QStringLiteral("Text1"));
    QLineEdit* password = w.findChild<QLineEdit*>(QStringLiteral("Text2"));
    QCheckBox* setting = w.findChild<QCheckBox*>(QStringLiteral("Che1"));
    QCheckBox* manage = w.findChild<QCheckBox*>(QStringLiteral("Che2"));
    QListWidget* list = w.findChild<QListWidget*>(QStringLiteral("List1"));
    QPushButton* add = w.findChild<QPushButton*>(QStringLiteral("Command6"));
    QPushButton* modify = w.findChild<QPushButton*>(QStringLiteral("Command4"));
    QPushButton* remove = w.findChild<QPushButton*>(QStringLiteral("Command7"));
    QPushButton* save = w.findChild<QPushButton*>(QStringLiteral("Command1"));
    QPushButton* all = w.findChild<QPushButton*>(QStringLiteral("Command3"));
    // The right boxes are named Ch(0) to Ch(24), so i must be in 0..24. Any other value returns
    // nullptr.
    QCheckBox* right(int i) { return w.findChild<QCheckBox*>(QStringLiteral("Ch(%1)").arg(i)); }
    QStringList names() const
    {
        // The names are read in display order, so comparisons also check where an added account
        // lands in the list.
        QStringList n;
        for (int i = 0; i < list->count(); ++i)
            n << list->item(i)->text();
        return n;
    }
};

}  // namespace

class TestFrmRigS : public QObject {
    Q_OBJECT
private slots:
    // All 25 right boxes must exist with their captions, the password box must mask its text, and
    // a fresh database must list only quorvy.
    void layoutAndCaptions()
    {
        Home home;
        Window win;
        QVERIFY(win.name && win.password && win.setting && win.manage && win.list && win.add && win.modify &&
                win.remove && win.save && win.all);
        QCOMPARE(win.w.windowTitle(), QStringLiteral("用户设置及权限"));
        QCOMPARE(win.password->echoMode(), QLineEdit::Password);
        // Each missing box is reported by its own object name, so a failure points at the exact
        // Ch(i).
        for (int i = 0; i < 25; ++i)
            QVERIFY2(win.right(i), qPrintable(QStringLiteral("Ch(%1)").arg(i)));
        QCOMPARE(win.right(0)->text(), QStringLiteral("用户及权限设置"));
        QCOMPARE(win.right(10)->text(), QStringLiteral("数据备份"));
        QCOMPARE(win.right(24)->text(), QStringLiteral("特殊处理"));
        QCOMPARE(win.names(), QStringList{QStringLiteral("quorvy")});
        QCOMPARE(win.all->text(), QStringLiteral("全选"));
    }

    // clerk has usermanage only and keeper has usersetting only. Each block shows which flag
    // enables which buttons: usermanage enables Save, and usersetting enables Add, Modify and
    // Remove.
    void buttonsFollowTheLoggedInOperatorsFlags()
    {
        Home home;
        addAccount(home, QStringLiteral("clerk"), QStringLiteral("pw"), false, true);
        addAccount(home, QStringLiteral("keeper"), QStringLiteral("pw"), true, false);
        {
            // This is set before the Window is constructed, which is when the button states are
            // taken from the row.
            Session::CurrentUser = QStringLiteral("clerk");
            Window win;
            QVERIFY(!win.add->isEnabled());
            QVERIFY(!win.modify->isEnabled());
            QVERIFY(!win.remove->isEnabled());
            QVERIFY(win.save->isEnabled());
            // Accounts can still be chosen and their rights saved.
            OperatorInput::typeInto(win.name, QStringLiteral("keeper"));
            win.right(3)->setChecked(true);
            ScriptedPrompter prompts;
            win.save->click();
            QCOMPARE(prompts.last(), QStringLiteral("保存完毕！"));
            // The write is checked in the database, not just in the prompt: keeper's r3 became 1.
            QCOMPARE(field(home, QStringLiteral("keeper"), QStringLiteral("r3")).toInt(), 1);
        }
        {
            // An upper-case login name still finds keeper's row, so this lookup ignores case.
            Session::CurrentUser = QStringLiteral("KEEPER");
            Window win;
            QVERIFY(win.add->isEnabled() && win.modify->isEnabled() && win.remove->isEnabled());
            QVERIFY(!win.save->isEnabled());
        }
        {
            // An operator whose row is gone is granted nothing.
            Session::CurrentUser = QStringLiteral("ghost");
            Window win;
            QVERIFY(!win.add->isEnabled() && !win.modify->isEnabled() && !win.remove->isEnabled() &&
                    !win.save->isEnabled());
        }
    }

    // Select-all followed by Save must write r0..r24 and leave the other columns of the row
    // untouched.
    void selectAllThenSaveSetsTheTwentyFiveRightsOnly()
    {
        Home home;
        addAccount(home, QStringLiteral("bob"), QStringLiteral("pw"), false, false);
        // The values are mixed, 1, 0 and 1, so a save that wrote r25..r27 either way would change
        // at least one of them.
        home.exec(QStringLiteral("UPDATE user SET r25 = 1, r26 = 0, r27 = 1 WHERE sysname = 'bob'"));
        Window win;
        OperatorInput::typeInto(win.name, QStringLiteral("bob"));
        for (int i = 0; i < 25; ++i)
            QVERIFY(!win.right(i)->isChecked());
        // The button both checks every box and swaps its caption. A second click swaps it back and
        // clears the boxes.
        win.all->click();
        QCOMPARE(win.all->text(), QStringLiteral("全空"));
        ScriptedPrompter prompts;
        win.save->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("保存完毕！")});
        // A successful save shows the message with no icon and an empty title.
        QCOMPARE(prompts.shown.last().icon, Prompter::Icon::None);
        QVERIFY(prompts.shown.last().title.isEmpty());
        for (int i = 0; i < 25; ++i)
            QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("r%1").arg(i)).toInt(), 1);
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("r25")).toInt(), 1);
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("r26")).toInt(), 0);
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("r27")).toInt(), 1);
        // Saving rights leaves the flags alone.
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("usersetting")).toInt(), 0);

        // "全空" clears the boxes, and nothing is stored until saved.
        win.all->click();
        // Clearing the boxes changes only the form. r7 below stays 1 because Save is not pressed
        // again.
        QCOMPARE(win.all->text(), QStringLiteral("全选"));
        for (int i = 0; i < 25; ++i)
            QVERIFY(!win.right(i)->isChecked());
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("r7")).toInt(), 1);
    }

    // " bob " is stored as "bob", and " Secret " later authenticates as "secret". Both name and
    // password therefore lose surrounding spaces, and the password check ignores case.
    void addStoresTheTrimmedNameAndADigest()
    {
        Home home;
        Window win;
        ScriptedPrompter prompts;
        OperatorInput::typeInto(win.name, QStringLiteral(" bob "));
        OperatorInput::typeInto(win.password, QStringLiteral(" Secret "));
        win.setting->setChecked(true);
        win.add->click();
        // A successful add shows no prompt at all.
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(home.scalar(QStringLiteral("SELECT sysname FROM user WHERE sysname = 'bob'")).toString(),
                 QStringLiteral("bob"));
        // The new account is appended after the existing entry.
        QCOMPARE(win.names(), (QStringList{QStringLiteral("quorvy"), QStringLiteral("bob")}));
        const QString stored = field(home, QStringLiteral("bob"), QStringLiteral("syspword")).toString();
        // The stored digest does not contain the typed text in any case, so the password is not
        // kept as plain text.
        QVERIFY(!stored.contains(QStringLiteral("ecret"), Qt::CaseInsensitive));
        QVERIFY(Operators::authenticate(home.db(), QStringLiteral("bob"), QStringLiteral("secret")).value);
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("usersetting")).toInt(), 1);
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("usermanage")).toInt(), 0);
        // A new account gets no right from the boxes until they are saved.
        for (int i = 0; i < 28; ++i)
            QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("r%1").arg(i)).toInt(), 0);

        // The same name in another case is the same account; so is an empty name nothing.
        prompts.clear();
        // "Quorvy" matches the existing quorvy, so the add is refused with the exists prompt.
        OperatorInput::typeInto(win.name, QStringLiteral("Quorvy"));
        win.add->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("该用户已经存在！")});
        // A name of only spaces is empty after trimming. It is ignored without a second prompt,
        // and the count stays at 2.
        OperatorInput::typeInto(win.name, QStringLiteral("   "));
        win.add->click();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(accounts(home), 2);
    }

    // Picking bob from the list loads his flags and rights into the form and empties the password
    // box that was typed into first.
    void choosingAnAccountShowsItsFlagsButNeverAPassword()
    {
        Home home;
        addAccount(home, QStringLiteral("bob"), QStringLiteral("pw"), true, false);
        home.exec(QStringLiteral("UPDATE user SET r5 = 1 WHERE sysname = 'bob'"));
        Window win;
        // The window has to be shown and exposed so that visualItemRect returns real geometry for
        // the mouse click.
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        OperatorInput::typeInto(win.password, QStringLiteral("typed"));
        // value(0) gives nullptr when bob is missing, and the QVERIFY below catches that before
        // the pointer is used.
        QListWidgetItem* bob = win.list->findItems(QStringLiteral("bob"), Qt::MatchExactly).value(0);
        QVERIFY(bob);
        QTest::mouseClick(win.list->viewport(), Qt::LeftButton, {}, win.list->visualItemRect(bob).center());
        QCOMPARE(win.name->text(), QStringLiteral("bob"));
        QVERIFY(win.password->text().isEmpty());
        QVERIFY(win.setting->isChecked());
        QVERIFY(!win.manage->isChecked());
        QVERIFY(win.right(5)->isChecked());
        QVERIFY(!win.right(4)->isChecked());

        // Typing a name letter by letter shows an empty form until a stored
        // name is matched, in any case.
        OperatorInput::typeInto(win.name, QStringLiteral("quorv"));
        QVERIFY(!win.setting->isChecked() && !win.manage->isChecked() && !win.right(0)->isChecked());
        // The trailing space is trimmed and the case is ignored, so quorvy's row is loaded. The
        // built-in operator holds both flags and r24.
        OperatorInput::typeInto(win.name, QStringLiteral("QUORVY "));
        QVERIFY(win.setting->isChecked() && win.manage->isChecked() && win.right(24)->isChecked());
        QVERIFY(win.password->text().isEmpty());
    }

    // With the password box empty, Modify changes the flags but keeps the stored digest. With text
    // in the box, the digest is replaced, and the old password stops working.
    void modifyKeepsTheStoredPasswordWhenTheBoxIsEmpty()
    {
        Home home;
        addAccount(home, QStringLiteral("bob"), QStringLiteral("old"), false, false);
        Window win;
        ScriptedPrompter prompts;
        // "BOB" finds the row stored as bob. The list afterwards still shows the stored spelling.
        OperatorInput::typeInto(win.name, QStringLiteral("BOB"));
        win.manage->setChecked(true);
        win.modify->click();
        QVERIFY(prompts.shown.isEmpty());
        QVERIFY(Operators::authenticate(home.db(), QStringLiteral("bob"), QStringLiteral("old")).value);
        QCOMPARE(field(home, QStringLiteral("bob"), QStringLiteral("usermanage")).toInt(), 1);
        // The name keeps its stored spelling.
        QCOMPARE(win.names(), (QStringList{QStringLiteral("bob"), QStringLiteral("quorvy")}));

        OperatorInput::typeInto(win.password, QStringLiteral("new"));
        win.modify->click();
        QVERIFY(Operators::authenticate(home.db(), QStringLiteral("bob"), QStringLiteral("new")).value);
        QVERIFY(!Operators::authenticate(home.db(), QStringLiteral("bob"), QStringLiteral("old")).value);

        // Modify on an unknown name asks for the account to be added first. Save on the same name
        // gives its own prompt instead.
        OperatorInput::typeInto(win.name, QStringLiteral("nobody"));
        win.modify->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请先添加该用户！")});
        win.save->click();
        QCOMPARE(prompts.last(), QStringLiteral("请先添加或选择用户！"));
    }

    // Remove on an unknown name is a silent no-op. " BOB " is trimmed and matched without regard
    // to case, and it deletes bob.
    void deleteIsBlindToCaseAndSilentForUnknownNames()
    {
        Home home;
        addAccount(home, QStringLiteral("bob"), QStringLiteral("pw"), true, true);
        Window win;
        ScriptedPrompter prompts;
        OperatorInput::typeInto(win.name, QStringLiteral("nobody"));
        win.remove->click();
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(accounts(home), 2);

        OperatorInput::typeInto(win.name, QStringLiteral(" BOB "));
        // This box is checked just before the delete so the test can see that the form is reset
        // afterwards.
        win.setting->setChecked(true);
        win.remove->click();
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(accounts(home), 1);
        QVERIFY(win.name->text().isEmpty());
        QVERIFY(!win.setting->isChecked());
        QCOMPARE(win.names(), QStringList{QStringLiteral("quorvy")});
    }

    // No action may leave the site without an operator who can manage accounts. The logged-in
    // account cannot delete itself. The last holder of r0, usersetting and usermanage can be
    // neither deleted nor stripped of any of them, until another account holds all three.
    void theSiteNeverLocksItselfOut()
    {
        Home home;
        // "clerk" may change accounts but is no manager (no r0).
        addAccount(home, QStringLiteral("clerk"), QStringLiteral("pw"), true, true, false);
        Session::CurrentUser = QStringLiteral("clerk");
        Window win;
        ScriptedPrompter prompts;

        // The logged-in account cannot delete itself.
        OperatorInput::typeInto(win.name, QStringLiteral("CLERK"));
        // "CLERK" matches the logged-in clerk without regard to case, so the delete is refused and
        // both rows remain.
        win.remove->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("不能删除正在使用系统的用户！")});
        QCOMPARE(accounts(home), 2);

        // quorvy is the last account holding r0, usersetting and usermanage.
        prompts.clear();
        OperatorInput::typeInto(win.name, QStringLiteral("quorvy"));
        win.remove->click();
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(prompts.last().contains(QStringLiteral("不能删除")));
        QCOMPARE(accounts(home), 2);

        prompts.clear();
        // The form still shows quorvy from the name typed above, so this save targets quorvy. r5
        // staying 1 shows that the whole save was refused, not just the r0 column.
        win.right(0)->setChecked(false);
        win.save->click();
        QCOMPARE(prompts.shown.size(), 1);
        // The refusal names the caption of the r0 box, the one that would have been lost.
        QVERIFY(prompts.last().contains(QStringLiteral("用户及权限设置")));
        QCOMPARE(field(home, QStringLiteral("quorvy"), QStringLiteral("r0")).toInt(), 1);
        QCOMPARE(field(home, QStringLiteral("quorvy"), QStringLiteral("r5")).toInt(), 1);

        prompts.clear();
        OperatorInput::typeInto(win.name, QStringLiteral("quorvy"));
        // Clearing usermanage on the last full manager is refused just as clearing r0 is.
        win.manage->setChecked(false);
        win.modify->click();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(field(home, QStringLiteral("quorvy"), QStringLiteral("usermanage")).toInt(), 1);

        // Once clerk is a manager too, quorvy may go.
        prompts.clear();
        OperatorInput::typeInto(win.name, QStringLiteral("clerk"));
        // clerk already has usersetting and usermanage, so adding r0 makes him a second full
        // manager.
        win.right(0)->setChecked(true);
        win.save->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("保存完毕！")});
        prompts.clear();
        OperatorInput::typeInto(win.name, QStringLiteral("quorvy"));
        // With clerk now holding everything, quorvy may give up r0, and this save succeeds.
        win.right(0)->setChecked(false);
        win.save->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("保存完毕！")});
        // Now clerk is the last manager; quorvy is none and can be deleted.
        QCOMPARE(Operators::remove(home.db(), QStringLiteral("clerk"), QStringLiteral("someone")).outcome,
                 Operators::Outcome::LastManager);
        prompts.clear();
        // The name box still holds quorvy from the step above. quorvy has no r0 now, so the delete
        // goes through silently.
        win.remove->click();
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(accounts(home), 1);
    }

    // The trigger aborts every UPDATE on user, so the save's write fails. Exactly one prompt with
    // the failure prefix must appear, and r1, which select-all would set, must still be 0.
    void aRefusedWriteIsReportedAndChangesNothing()
    {
        Home home;
        addAccount(home, QStringLiteral("bob"), QStringLiteral("pw"), false, false);
        home.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON user BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        Window win;
        ScriptedPrompter prompts;
        OperatorInput::typeInto(win.name, QStringLiteral("bob"));
        win.all->click();
        win.save->click();
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(prompts.last().startsWith(QStringLiteral("数据库操作失败")));
        QCOMPARE(home.scalar(QStringLiteral("SELECT count(*) FROM user WHERE sysname = 'bob' AND r1 = 1")).toInt(), 0);
    }

private:
    // The window stores and checks digests; what they cost is no concern here.
    const DigestCostScope cheapDigests = DigestCostScope::cheap();
};

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TestFrmRigS)
#include "tst_frmrigs.moc"
