#include "view/shell/accessibility.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace Accessibility {

namespace {

bool hidesItsText(const QAccessibleInterface &iface)
{
    return iface.role() == QAccessible::EditableText && iface.state().passwordEdit;
}

// A text field that may hide its text.
class TextFieldInterface : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QString text(QAccessible::Text kind) const override
    {
        if (hidesItsText(*this) && kind == QAccessible::Name) {
            const QString own = QAccessibleQuickItem::text(kind);
            return own.isEmpty() ? item()->property(kSecretFieldName).toString() : own;
        }
        if (hidesItsText(*this) && kind == QAccessible::Value)
            return bullets(characterCount());
        return QAccessibleQuickItem::text(kind);
    }

    // The text interface reads through these two; the word and line look-ups of the base
    // interface read through text(int, int).
    QString text(int startOffset, int endOffset) const override
    {
        if (!hidesItsText(*this))
            return QAccessibleQuickItem::text(startOffset, endOffset);
        const int length = characterCount();
        const int start = std::clamp(startOffset, 0, length);
        const int end = std::clamp(endOffset < 0 ? length : endOffset, start, length);
        return bullets(end - start);
    }

    int characterCount() const override
    {
        if (!hidesItsText(*this))
            return QAccessibleQuickItem::characterCount();
        return item()->property("length").toInt();
    }

private:
    static QString bullets(int count) { return QString(std::max(count, 0), QChar(0x2022)); }
};

// A button, a menu item or a list's row: "Press" clicks it.
class ButtonInterface : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleQuickItem::actionNames();
        if (!names.contains(pressAction()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleQuickItem::doAction(actionName);
            return;
        }
        // A screen's own handler (Accessible.onPressAction) goes first.
        QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item());
        if ((attached && attached->doAction(actionName)) || !item()->isEnabled())
            return;
        if (item()->property("checkable").toBool())
            QMetaObject::invokeMethod(item(), "toggle");
        QMetaObject::invokeMethod(item(), "clicked");
    }
};

// A scroll bar, which Qt leaves unnamed: named by its direction unless a screen names it.
class ScrollBarInterface : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QString text(QAccessible::Text kind) const override
    {
        QString own = QAccessibleQuickItem::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        return item()->property("orientation").toInt() == Qt::Horizontal
            ? QStringLiteral("Horizontal scroll bar")
            : QStringLiteral("Vertical scroll bar");
    }
};

// A scroll indicator only decorates a list, and would read as an item of unknown role: it tells
// assistive technology it is not shown.
class DecorationInterface : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Each is asked for by the class that declares the control, before Qt's own factory is
    // asked for QQuickItem: every other item keeps Qt's interface.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    if (className == QLatin1String("QQuickTextField"))
        return new TextFieldInterface(item);
    if (className == QLatin1String("QQuickAbstractButton"))
        return new ButtonInterface(item);
    if (className == QLatin1String("QQuickScrollBar"))
        return new ScrollBarInterface(item);
    if (className == QLatin1String("QQuickScrollIndicator"))
        return new DecorationInterface(item);
    return nullptr;
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace Accessibility
