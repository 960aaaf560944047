#include "ui/TypedInput.h"


#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

namespace {

// Refuses a change whole rather than keeping part of it: a pasted
// "卡号: 001234" must not become the number 001234, nor "1234567" the
// card 123456.
class RefusingValidator : public QValidator {
public:
    enum Kind { AnyText, Digits, Decimal };
    RefusingValidator(Kind kind, int length, QObject* parent) : QValidator(parent), kind_(kind), length_(length) {}

    State validate(QString& text, int&) const override
    {
        if (length_ > 0 && StoredText::length(text) > length_)
            return Invalid;
        if (kind_ == AnyText)
            return StoredText::fits(text) ? Acceptable : Invalid;
        bool point = false;
        for (QChar& c : text) {
            if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
                c = QChar(u'0' + (c.unicode() - 0xFF10));
            else if (kind_ == Decimal && c == u'.' && !point)
                point = true;
            else if (c < u'0' || c > u'9')
                return Invalid;
        }
        return Acceptable;
    }

private:
    Kind kind_;
    int length_;
};

void refuseWith(QLineEdit* box, RefusingValidator::Kind kind, int length)
{
    // The last rule given is the box's rule: digits replace the length
    // limit of a stored text box made by a shared helper.
    delete box->validator();
    box->setValidator(new RefusingValidator(kind, length, box));
    if (kind != RefusingValidator::AnyText)
        box->setInputMethodHints(box->inputMethodHints() |
                                 (kind == RefusingValidator::Digits ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly));
    QObject::connect(box, &QLineEdit::inputRejected, box, [] { QApplication::beep(); });
}

}  // namespace

namespace TypedInput {

void typedOnly(QComboBox* box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    // Qt takes an edit that ends (focus leaving, Enter) on an entry's exact
    // text as a pick of that entry and emits activated(): typing "12" and
    // clicking a button would then reload controller 12 over the boxes the
    // operator filled in. Only a pick from the list is a pick.
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
}

void digitsOnly(QLineEdit* box)
{
    refuseWith(box, RefusingValidator::Digits, 0);
}

void decimalOnly(QLineEdit* box)
{
    refuseWith(box, RefusingValidator::Decimal, 0);
}

void digitsOnly(QComboBox* box)
{
    typedOnly(box);
    refuseWith(box->lineEdit(), RefusingValidator::Digits, 0);
    // The combo box holds the focus and answers the input method for its
    // line edit.
    box->setInputMethodHints(box->inputMethodHints() | Qt::ImhDigitsOnly);
}

void atMost(QLineEdit* box, int length)
{
    refuseWith(box, RefusingValidator::AnyText, length);
}

void atMost(QComboBox* box, int length)
{
    typedOnly(box);
    refuseWith(box->lineEdit(), RefusingValidator::AnyText, length);
}

void storedText(QLineEdit* box)
{
    atMost(box, kStoredTextLength);
}

void storedText(QComboBox* box)
{
    atMost(box, kStoredTextLength);
}

}  // namespace TypedInput
