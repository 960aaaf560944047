#include "ui/BoxNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// "&R" shows as an underlined R; the name is the words.
QString caption(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text.simplified();
}

bool isBox(const QWidget* w)
{
    // The line edit inside a combo box or picker is part of that control.
    if (qobject_cast<const QLineEdit*>(w))
        return !qobject_cast<QComboBox*>(w->parent()) && !qobject_cast<QAbstractSpinBox*>(w->parent());
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

QString groupCaption(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (const auto* g = qobject_cast<const QGroupBox*>(p); g && !caption(g->title()).isEmpty())
            return caption(g->title());
        if (p->isWindow())
            break;
    }
    return QString();
}

// Qt's own interface for a combo box gives its value as its name on
// Linux and leaves the name to "labelled by" relations, which point at the
// group a box stands in too: a screen reader then reads 性别 as "男", and
// three boxes of one group by the group's caption. This one reads the name
// the box was given, else its label.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? box()->currentText() : QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        // A label that says what the name says stays; the group's caption,
        // or a label the name adds to ("配偶： 性别" beside "性别"), goes.
        auto all = QAccessibleWidget::relations(match);
        const QString name = caption(box()->accessibleName());
        if (!name.isEmpty())
            all.removeIf([&name](const auto& r) {
                return (r.second & QAccessible::Label) && caption(r.first->text(QAccessible::Name)) != name;
            });
        return all;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    // The list, and the line edit of a box one types into.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        QWidget* part = index == 0 ? static_cast<QWidget*>(box()->view()) : index == 1 ? box()->lineEdit() : nullptr;
        return part ? QAccessible::queryAccessibleInterface(part) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* part) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (child(i) == part)
                return i;
        return -1;
    }
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->view()->isVisible() ? box()->hidePopup() : box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* namedBoxes(const QString&, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    return box ? new NamedComboBox(box) : nullptr;
}

// The button that a tool bar or menu bar too narrow for its tools shows
// for the rest (as on a small screen with a large font) has no text.
void nameOverflowButtons(QWidget* window)
{
    for (QWidget* bar : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QToolBar*>(bar) && !qobject_cast<QMenuBar*>(bar))
            continue;
        for (QToolButton* more : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (more->objectName().endsWith(QLatin1String("_ext_button")) && more->accessibleName().isEmpty())
                more->setAccessibleName(qobject_cast<QToolBar*>(bar) ? QStringLiteral("更多工具") : QStringLiteral("更多菜单"));
    }
}

}  // namespace

namespace BoxNames {

void readOverTheBridge()
{
    // After the application made Qt's own factories: the last one
    // installed is asked first.
    static const bool installed = (QAccessible::installFactory(namedBoxes), true);
    Q_UNUSED(installed);
}

void fromLabels(QWidget* window)
{
    readOverTheBridge();
    nameOverflowButtons(window);
    QHash<const QWidget*, QString> labelled;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() && !caption(label->text()).isEmpty())
            labelled.insert(label->buddy(), caption(label->text()));
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isBox(w) || !w->accessibleName().isEmpty())
            continue;
        const QString name = labelled.contains(w) ? labelled.value(w) : groupCaption(w);
        if (!name.isEmpty())
            w->setAccessibleName(name);
    }
}

void after(QWidget* box, const QWidget* caption)
{
    readOverTheBridge();
    if (const auto* label = qobject_cast<const QLabel*>(caption))
        box->setAccessibleName(::caption(label->text()));
    else if (const auto* button = qobject_cast<const QAbstractButton*>(caption))
        box->setAccessibleName(::caption(button->text()));
}

void part(QWidget* box, const QString& label, const QString& part)
{
    readOverTheBridge();
    const QString words = caption(label);
    box->setAccessibleName(words.isEmpty() ? part : words + u' ' + part);
}

}  // namespace BoxNames
