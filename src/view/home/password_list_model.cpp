#include "view/home/password_list_model.h"

#include "providers/password_provider.h"

PasswordListModel::PasswordListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void PasswordListModel::setProvider(PasswordProvider *provider)
{
    if (m_provider)
        disconnect(m_provider, nullptr, this, nullptr);
    m_provider = provider;
    if (m_provider)
        connect(m_provider, &PasswordProvider::changed, this, &PasswordListModel::rebuild);
    rebuild();
}

void PasswordListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    rebuild();
}

void PasswordListModel::rebuild()
{
    const int before = count();
    beginResetModel();
    m_rows = m_provider ? m_provider->filterPasswords(m_searchText) : QList<PasswordModel> {};
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

const PasswordModel *PasswordListModel::entryAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int PasswordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PasswordListModel::data(const QModelIndex &index, int role) const
{
    const PasswordModel *entry = entryAt(index.row());
    if (!entry || index.parent().isValid())
        return {};
    const auto text
        = [](const std::optional<QString> &field) { return field ? QVariant(*field) : QVariant(); };
    switch (role) {
    case IdRole:
        return entry->id;
    case SiteRole:
        return text(entry->site);
    case Qt::DisplayRole:
    case UsernameRole:
        return text(entry->username);
    case FaviconUrlRole:
        return text(entry->faviconUrl);
    case NoteRole:
        return text(entry->note);
    default:
        return {};
    }
}

QHash<int, QByteArray> PasswordListModel::roleNames() const
{
    // No password role: the list never shows one.
    return {{IdRole, "entryId"}, {SiteRole, "site"}, {UsernameRole, "username"},
        {FaviconUrlRole, "faviconUrl"}, {NoteRole, "note"}};
}
