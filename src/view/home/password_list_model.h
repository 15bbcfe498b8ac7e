#pragma once

// The home screen's list: the vault state's entries that match the search text, as a lazy
// list model. Rows are positions in the vault state's own list, so no record is copied. A
// change of the vault state resets the rows; a keystroke in the search removes and inserts only
// the rows that differ, so the rows that stay keep their delegates.

#include "records/password_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PasswordProvider;

class PasswordListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, SiteRole, UsernameRole, FaviconUrlRole, NoteRole };

    explicit PasswordListModel(QObject *parent = nullptr);

    // The vault state to show; the model follows its notifications while both exist.
    void setProvider(PasswordProvider *provider);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int count() const { return static_cast<int>(m_rows.size()); }
    // The entry shown at `row` (the password included, for the entry form), or nothing.
    const PasswordModel *entryAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void searchTextChanged();
    void countChanged();

private:
    void rebuild();
    void refilter();
    QList<qsizetype> matching() const;

    QPointer<PasswordProvider> m_provider;
    QString m_searchText;
    QList<qsizetype> m_rows; // ascending positions in m_provider->passwords()
};
