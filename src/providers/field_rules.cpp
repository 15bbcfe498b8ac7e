/*
 * Checks single sign-up texts without keeping state between calls: emptiness is tested first, so
 * an empty field gets its own message rather than one about shape or length.
 */
#include "providers/field_rules.h"

#include <QRegularExpression>

namespace FieldRules {

std::optional<QString> signUpUsername(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter an username");
    return std::nullopt;
}

std::optional<QString> signUpEmail(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    if (text.isEmpty())
        return QStringLiteral("Please enter an email");
    if (!shape.match(text).hasMatch())
        return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}

std::optional<QString> signUpPassword(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter password");
    if (text.size() < 6)
        return QStringLiteral("Password must be at least 6 characters long");
    return std::nullopt;
}

} // namespace FieldRules
