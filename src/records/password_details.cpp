// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/password_details.h"

#include "records/password_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Returns the exception, and the caller throws it. The message holds the key and the form wanted
// but not the value, which may be a secret: a bad tag list gives "tags" must be a JSON list of
// texts.
RecordTypeError notItsForm(QStringView key, const char *form)
{
    return RecordTypeError('"' + key.toString().toStdString() + "\" must be " + form);
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// An empty text is no JSON and throws here, so setStoredText deals with empty texts before it
// calls this. An object at the top level is refused too.
QJsonArray arrayIn(QStringView key, const QString &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw notItsForm(key, "a JSON list inside a text");
    return document.array();
}

// A missing name reads as an undefined value, which is no string, so it throws just as a number or
// null does; an empty string passes.
QString textOf(QStringView key, const QJsonObject &object, QLatin1StringView name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        throw notItsForm(key, "a list of objects whose texts are texts");
    return value.toString();
}

std::optional<QString> textList(const QStringList &list)
{
    if (list.isEmpty())
        return std::nullopt;
    return compact(QJsonArray::fromStringList(list));
}

// One item that is not a text refuses the whole list. setStoredText assigns the result only once
// this returns, so the earlier list survives a throw.
QStringList textListIn(QStringView key, const QString &text)
{
    QStringList out;
    for (const QJsonValue item : arrayIn(key, text)) {
        if (!item.isString())
            throw notItsForm(key, "a JSON list of texts");
        out << item.toString();
    }
    return out;
}

// These names are part of the stored texts. With another one here, texts already stored would
// throw in textOf or, for "hidden", read as not hidden.
const QLatin1StringView kName("name");
const QLatin1StringView kValue("value");
const QLatin1StringView kHidden("hidden");
const QLatin1StringView kPassword("password");
const QLatin1StringView kChanged("changed");

} // namespace

void PasswordDetails::keepPassword(QString previous, QString changed)
{
    // The newest goes first, so cutting the tail drops the oldest: with ten kept, the new one
    // makes eleven and the resize removes the last.
    history.prepend({std::move(previous), std::move(changed)});
    if (history.size() > kMaxHistory)
        history.resize(kMaxHistory);
}

std::optional<QString> PasswordDetails::storedText(QStringView key) const
{
    const EntrySchema::Field *field = EntrySchema::find(key);
    if (!field || field->document != EntrySchema::Document::Details)
        return std::nullopt;
    switch (field->kind) {
    case EntrySchema::Kind::Text:
    case EntrySchema::Kind::SecretText:
        // The table has one details field of these two kinds, "otp", so the key is not looked at.
        // A second one would need telling apart here and in setStoredText.
        return otp;
    case EntrySchema::Kind::TextList:
        return textList(key == u"tags" ? tags : urls);
    case EntrySchema::Kind::CustomFields: {
        if (fields.isEmpty())
            return std::nullopt;
        QJsonArray list;
        for (const CustomField &custom : fields)
            list.append(QJsonObject {{kName, custom.name}, {kValue, custom.value}, {kHidden, custom.hidden}});
        return compact(list);
    }
    case EntrySchema::Kind::PasswordHistory: {
        if (history.isEmpty())
            return std::nullopt;
        QJsonArray list;
        for (const EarlierPassword &change : history)
            list.append(QJsonObject {{kPassword, change.password}, {kChanged, change.changed}});
        return compact(list);
    }
    case EntrySchema::Kind::Time: {
        const std::optional<qint64> time = key == u"created" ? created : modified;
        return time ? std::optional(QString::number(*time)) : std::nullopt;
    }
    }
    return std::nullopt;
}

void PasswordDetails::setStoredText(QStringView key, const std::optional<QString> &text)
{
    const EntrySchema::Field *field = EntrySchema::find(key);
    if (!field || field->document != EntrySchema::Document::Details)
        return;
    // An empty text clears the field just as an absent one does, and is never parsed.
    const bool empty = !text || text->isEmpty();
    switch (field->kind) {
    case EntrySchema::Kind::Text:
    case EntrySchema::Kind::SecretText:
        otp = empty ? std::nullopt : text;
        return;
    case EntrySchema::Kind::TextList:
        (key == u"tags" ? tags : urls) = empty ? QStringList() : textListIn(key, *text);
        return;
    case EntrySchema::Kind::CustomFields:
        // Emptied before parsing, so a throw part-way leaves the fields read up to then.
        // PasswordModel::set and fromMap each fill an object of their own, which the throw
        // discards.
        fields.clear();
        if (!empty) {
            for (const QJsonValue item : arrayIn(key, *text)) {
                const QJsonObject object = item.toObject();
                const QJsonValue hidden = object.value(kHidden);
                // A missing "hidden" is accepted and toBool turns it into false; null or a number
                // is refused.
                if (!item.isObject() || !(hidden.isBool() || hidden.isUndefined()))
                    throw notItsForm(key, "a JSON list of {\"name\", \"value\", \"hidden\"}");
                fields.append({textOf(key, object, kName), textOf(key, object, kValue), hidden.toBool()});
            }
        }
        return;
    case EntrySchema::Kind::PasswordHistory:
        history.clear();
        if (!empty) {
            for (const QJsonValue item : arrayIn(key, *text)) {
                if (!item.isObject())
                    throw notItsForm(key, "a JSON list of {\"password\", \"changed\"}");
                // The list is newest first, so the first ten are kept. Of twelve, the last two are
                // dropped and need only be objects, as their texts are not read.
                if (history.size() < kMaxHistory)
                    history.append(
                        {textOf(key, item.toObject(), kPassword), textOf(key, item.toObject(), kChanged)});
            }
        }
        return;
    case EntrySchema::Kind::Time: {
        // Parsed into a local first: "12a" or a number beyond 64 bits throws before the member
        // changes.
        std::optional<qint64> time;
        if (!empty) {
            bool ok = false;
            time = text->toLongLong(&ok);
            if (!ok)
                throw notItsForm(key, "a whole number of milliseconds");
        }
        (key == u"created" ? created : modified) = time;
        return;
    }
    }
}

ValueMap PasswordDetails::toMap(const QString &id, const QString &uid) const
{
    ValueMap map;
    // The id and the owner belong to the entry's document, so the loop below skips them. They are
    // taken by position, which needs them to stay first in the table.
    map.insert(EntrySchema::keyOf(EntrySchema::kFields[0]), id);
    map.insert(EntrySchema::keyOf(EntrySchema::kFields[1]), uid);
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (field.document != EntrySchema::Document::Details)
            continue;
        const QString key = EntrySchema::keyOf(field);
        // Times bypass storedText, which would give them as texts of digits; this document holds
        // integers, and fromMap refuses a text for them.
        if (field.kind == EntrySchema::Kind::Time) {
            const std::optional<qint64> time = key == u"created" ? created : modified;
            map.insert(key, time ? Value(*time) : Value(nullptr));
        } else {
            const std::optional<QString> text = storedText(key);
            map.insert(key, text ? Value(*text) : Value(nullptr));
        }
    }
    return map;
}

PasswordDetails PasswordDetails::fromMap(const ValueMap &map)
{
    PasswordDetails details;
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (field.document != EntrySchema::Document::Details)
            continue;
        const Value *value = map.find(field.key);
        if (!value || std::holds_alternative<std::nullptr_t>(*value))
            continue;
        if (field.kind == EntrySchema::Kind::Time) {
            if (!std::holds_alternative<qint64>(*value))
                throw notItsForm(field.key, "a whole number or null");
            (field.key == u"created" ? details.created : details.modified) = std::get<qint64>(*value);
        } else if (const auto *text = std::get_if<QString>(value)) {
            details.setStoredText(field.key, *text);
        } else {
            throw notItsForm(field.key, "a text or null");
        }
    }
    return details;
}

EntryDetails::EntryDetails(PasswordDetails details)
{
    // Empty details leave the pointer null, which lets isEmpty look at the pointer alone.
    if (!details.isEmpty())
        m_details = std::make_shared<const PasswordDetails>(std::move(details));
}

const PasswordDetails &EntryDetails::get() const
{
    // One shared empty value stands in for a null pointer, so callers read the details without a
    // check.
    static const PasswordDetails kNone;
    return m_details ? *m_details : kNone;
}
