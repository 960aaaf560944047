/*
 * Turns the line outcomes whose effect is uncertain into operator messages naming the door address
 * and the command.
 */
#include "doors/LineDoubt.h"

namespace LineDoubts {

// Only WrongAnswer, Late and Disturbed map to a doubt; NoAnswer, Ok and every other outcome give
// nothing.
std::optional<LineDoubt> of(LineOutcome outcome)
{
    if (outcome == LineOutcome::WrongAnswer)
        return LineDoubt::WrongAddress;
    if (outcome == LineOutcome::Late)
        return LineDoubt::Late;
    if (outcome == LineOutcome::Disturbed)
        return LineDoubt::Disturbed;
    return std::nullopt;
}

// For example, WrongAddress with address 3 gives "3号门回答的地址不对"; Disturbed uses disturbedLine's
// wording instead.
QString cause(LineDoubt doubt, int address)
{
    if (doubt == LineDoubt::Disturbed)
        return disturbedLine(address);
    return (doubt == LineDoubt::WrongAddress ? QStringLiteral("%1号门回答的地址不对")
                                             : QStringLiteral("%1号门的应答迟到了"))
        .arg(address);
}

QString message(LineDoubt doubt, int address, const QString& command)
{
    return cause(doubt, address) + QStringLiteral("，%1可能已经执行，也可能没有，请检查后再试一次！").arg(command);
}

QString twoAnswers(int address)
{
    return QStringLiteral("%1号门对同一命令应答了两次，线路上可能有两台地址相同的门禁控制器，请检查！").arg(address);
}

QString notSent(int address, const QString& command)
{
    return disturbedLine(address) + QStringLiteral("，%1没有发出，请稍后再试！").arg(command);
}

// NotSent is checked first because of() gives it no doubt.
std::optional<QString> told(LineOutcome outcome, int address, const QString& command)
{
    if (outcome == LineOutcome::NotSent)
        return notSent(address, command);
    if (const std::optional<LineDoubt> doubt = of(outcome))
        return message(*doubt, address, command);
    return std::nullopt;
}

}  // namespace LineDoubts
