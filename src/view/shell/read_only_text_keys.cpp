// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/read_only_text_keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace {

// Sits on the application object, so it sees an event before the event's receiver does.
class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // inherits() matches by class name and covers subclasses, so a TextArea counts too.
        if (event->type() != QEvent::ShortcutOverride || !watched->inherits("QQuickTextEdit")
            || !watched->property("readOnly").toBool())
            return false;
        event->ignore(); // not claimed: the shortcuts are tried, then the key is delivered
        // Stops the event here; the text would otherwise accept it again.
        return true;
    }
};

} // namespace

namespace ReadOnlyTextKeys {

void install()
{
    // Turns null when the application deletes the filter, so a later application object gets a new
    // one.
    static QPointer<Filter> installed;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new Filter(app);
    app->installEventFilter(installed);
}

} // namespace ReadOnlyTextKeys
