/*
 * Implements the login window on LoginForm. CheckLogin checks the typed user name and password
 * through Operators::authenticate. On success it records the operator in Session and opens the
 * main window, switching its tools by the operator's rights.
 */
#include "app/LoginWindow.h"

#include "admin/Operators.h"
#include "app/MainWindow.h"
#include "app/Tools.h"
#include "session/Session.h"
#include "ui/Prompter.h"

#include <QCloseEvent>
#include <QLineEdit>

login::login(QWidget* parent)
    : LoginForm(QStringLiteral("login"),
                {QStringLiteral("login           门禁管理系统"), QStringLiteral("门禁管理系统"), QStringLiteral("口  令:"),
                 QStringLiteral("确 认"), QStringLiteral(" 退 出 "), QStringLiteral("注： 用户名和口令不能超过10个字符")},
                parent)
{
}

void login::closeEvent(QCloseEvent* event)
{
    // Closing the login window without logging in ends the program.
    if (!mainWindow())
        emit exitRequested();
    LoginForm::closeEvent(event);
}

void login::CheckLogin()
{
    const Fetched<std::optional<Operators::Operator>> found =
        Operators::authenticate(Session::db(), Tuser->text(), tpasswd->text());
    if (!found.ok()) {
        Prompt::databaseFailed(this, found.failure);
        return;
    }
    const std::optional<Operators::Operator>& op = found.value;
    // A database failure and an unmatched name or password are told apart: only the second sends
    // the operator back to the user box.
    if (!op) {
        Prompt::exclaim(this, QStringLiteral("用户名或口令有错,请重输"));
        Tuser->setFocus(Qt::OtherFocusReason);
        return;
    }
    Session::CurrentUser = op->name;
    Session::UserLevel = 1;
    openMainWindow([&op](menu* main) {
        // Position n of the rights list switches the tool that Tools::toolForRight maps n to.
        for (int n = 0; n < int(op->rights.size()); ++n)
            main->setToolEnabled(Tools::toolForRight(n), op->rights[n]);
    });
}
