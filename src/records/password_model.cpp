#include "records/password_model.h"

namespace {

Value optionalValue(const std::optional<QString> &field)
{
    return field ? Value(*field) : Value(nullptr);
}

QString requiredText(const ValueMap &map, const char *key)
{
    const Value *value = map.find(QString::fromLatin1(key));
    if (!value || !std::holds_alternative<QString>(*value))
        throw RecordTypeError(std::string("\"") + key + "\" must be a text");
    return std::get<QString>(*value);
}

std::optional<QString> optionalText(const ValueMap &map, const char *key)
{
    const Value *value = map.find(QString::fromLatin1(key));
    if (!value || std::holds_alternative<std::nullptr_t>(*value))
        return std::nullopt;
    if (!std::holds_alternative<QString>(*value))
        throw RecordTypeError(std::string("\"") + key + "\" must be a text or null");
    return std::get<QString>(*value);
}

} // namespace

ValueMap PasswordModel::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("site"), optionalValue(site)},
        {QStringLiteral("username"), optionalValue(username)},
        {QStringLiteral("password"), optionalValue(password)},
        {QStringLiteral("faviconUrl"), optionalValue(faviconUrl)},
        {QStringLiteral("note"), optionalValue(note)},
    };
}

PasswordModel PasswordModel::fromMap(const ValueMap &map)
{
    return {
        requiredText(map, "id"),
        requiredText(map, "uid"),
        optionalText(map, "site"),
        optionalText(map, "username"),
        optionalText(map, "password"),
        optionalText(map, "faviconUrl"),
        optionalText(map, "note"),
    };
}
