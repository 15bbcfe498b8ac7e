#pragma once

// Drives the app's real QML scene as a user would: finds items by objectName, types with key
// events and clicks with the mouse.

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace Scene {

inline QQuickItem *find(QQuickWindow *window, const char *objectName)
{
    return window->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

inline QQuickItem *findIn(QQuickItem *parent, const char *objectName)
{
    return parent ? parent->findChild<QQuickItem *>(QString::fromLatin1(objectName)) : nullptr;
}

inline void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// The TextField inside one of the app's FormFields.
inline QQuickItem *input(QQuickItem *formField)
{
    return formField ? formField->property("input").value<QQuickItem *>() : nullptr;
}

inline void type(QQuickWindow *window, QQuickItem *field, const QString &text)
{
    field->forceActiveFocus();
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace Scene
