// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reference the stored-document reader is checked against (by its test and its fuzz
// target): what Qt's own JSON parser makes of a stored document, or nothing where a document
// could not be that (not an object). Values of kinds the app never writes read as OtherValue,
// and a whole number written with a fraction (12.0) as the integer.

#include "records/value_map.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <optional>

inline std::optional<ValueMap> readWithQtParser(const QByteArray &json)
{
    QJsonParseError error;
    // Through UTF-16 first, as stored rows always were read.
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(json).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    ValueMap fields;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString())
            fields.insert(it.key(), value.toString());
        else if (value.isNull())
            fields.insert(it.key(), nullptr);
        else if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
            fields.insert(it.key(), value.toInteger());
        else if (value.isDouble() && wholeNumber(value.toDouble()))
            fields.insert(it.key(), *wholeNumber(value.toDouble()));
        else
            fields.insert(it.key(),
                OtherValue {value.isBool() ? QStringLiteral("boolean")
                        : value.isDouble() ? QStringLiteral("double")
                        : value.isArray()  ? QStringLiteral("array")
                                           : QStringLiteral("map")});
    }
    return fields;
}
