#include "platform/store/json_document.h"

#include "platform/store/document_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace JsonDocument {

QByteArray toJson(const ValueMap &fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields) {
        if (const auto *text = std::get_if<QString>(&value))
            object.insert(key, *text);
        else if (const auto *number = std::get_if<qint64>(&value))
            object.insert(key, *number);
        else
            object.insert(key, QJsonValue::Null);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ValueMap fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw StoreError(QStringLiteral("a stored document is not a JSON object"));
    ValueMap fields;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString()) {
            fields.insert(it.key(), value.toString());
        } else if (value.isNull()) {
            fields.insert(it.key(), nullptr);
        } else if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong) {
            fields.insert(it.key(), value.toInteger());
        } else {
            throw StoreError(
                QStringLiteral("the stored field \"%1\" holds a value of an unsupported kind").arg(it.key()));
        }
    }
    return fields;
}

} // namespace JsonDocument
