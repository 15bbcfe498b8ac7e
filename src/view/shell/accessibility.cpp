// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/accessibility.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

#include <optional>

namespace Accessibility {

namespace {

bool hidesItsText(const QAccessibleInterface &iface)
{
    return iface.role() == QAccessible::EditableText && iface.state().passwordEdit;
}

QString bullets(qsizetype count)
{
    return QString(std::max<qsizetype>(count, 0), QChar(0x2022));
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
};

// A button, a menu item or a list's row: "Press" clicks it.
class ButtonInterface : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    // Qt Quick 6.4 reports no disabled state: a disabled button would read as one to press.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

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
            ? QCoreApplication::translate("Accessibility", "Horizontal scroll bar")
            : QCoreApplication::translate("Accessibility", "Vertical scroll bar");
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
    if (className == QLatin1String("QQuickTextField")) {
        // A field that hides or shows its text changes all its text for assistive technology:
        // bullets for the text, or the text for bullets (masked on its way out while hidden).
        if (auto *input = qobject_cast<QQuickTextInput *>(item)) {
            QObject::connect(input, &QQuickTextInput::echoModeChanged, input, [input] {
                const QString text = input->text();
                if (!QAccessible::isActive() || text.isEmpty())
                    return;
                const bool hidden = input->echoMode() != QQuickTextInput::Normal;
                QAccessibleTextUpdateEvent changed(input, 0, hidden ? text : bullets(text.size()), text);
                QAccessible::updateAccessibility(&changed);
            });
        }
        return new TextFieldInterface(item);
    }
    if (className == QLatin1String("QQuickAbstractButton"))
        return new ButtonInterface(item);
    if (className == QLatin1String("QQuickScrollBar"))
        return new ScrollBarInterface(item);
    if (className == QLatin1String("QQuickScrollIndicator"))
        return new DecorationInterface(item);
    return nullptr;
}

// The handler that was installed before this one (a test's), if any.
QAccessible::UpdateHandler nextHandler = nullptr;

// Qt's text fields put their whole text in the events that tell of a change, whatever they
// show: a hidden field's text goes out as bullets, as its interface reads.
void maskHiddenText(QAccessibleEvent *event)
{
    if (!nextHandler && !QAccessible::isActive())
        return; // as Qt does without a handler: no assistive technology listens
    QAccessibleInterface *iface = event->accessibleInterface();
    std::optional<QAccessibleTextUpdateEvent> update;
    std::optional<QAccessibleTextInsertEvent> insert;
    std::optional<QAccessibleTextRemoveEvent> remove;
    if (iface && hidesItsText(*iface)) {
        switch (event->type()) {
        case QAccessible::TextUpdated: {
            const auto *original = static_cast<QAccessibleTextUpdateEvent *>(event);
            update.emplace(iface, original->changePosition(), bullets(original->textRemoved().size()),
                bullets(original->textInserted().size()));
            event = &*update;
            break;
        }
        case QAccessible::TextInserted: {
            const auto *original = static_cast<QAccessibleTextInsertEvent *>(event);
            insert.emplace(iface, original->changePosition(), bullets(original->textInserted().size()));
            event = &*insert;
            break;
        }
        case QAccessible::TextRemoved: {
            const auto *original = static_cast<QAccessibleTextRemoveEvent *>(event);
            remove.emplace(iface, original->changePosition(), bullets(original->textRemoved().size()));
            event = &*remove;
            break;
        }
        default:
            break;
        }
    }
    // On to where Qt sends events when no handler is installed.
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->notifyAccessibilityUpdate(event);
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    nextHandler = QAccessible::installUpdateHandler(maskHiddenText);
}

} // namespace Accessibility
