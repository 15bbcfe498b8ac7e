#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Clipboard {

void setText(const QString &text, bool secret)
{
    auto *data = new QMimeData;
    data->setText(text);
    if (secret) {
#if defined(Q_OS_WIN)
        // Kept out of clipboard history and cloud clipboard, and from monitoring processes.
        data->setData(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"), QByteArray(4, '\0'));
        data->setData(QStringLiteral("CanIncludeInClipboardHistory"), QByteArray(4, '\0'));
        data->setData(QStringLiteral("CanUploadToCloudClipboard"), QByteArray(4, '\0'));
#else
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
#endif
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace Clipboard
