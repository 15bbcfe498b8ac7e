// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The home screen's list: the vault state's entries that match the search text, as a lazy
// list model. Rows are positions in the vault state's own list, so no record is copied. A
// keystroke in the search, an entry added and an entry changed remove and insert only the rows
// that differ, so the rows that stay keep their delegates (and the list its place); a load or a
// removal, which give positions new meanings, reset the rows.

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
    explicit PasswordListModel(QObject *parent = nullptr);

    // The vault state to show; the model follows its notifications while both exist.
    void setProvider(PasswordProvider *provider);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int count() const { return static_cast<int>(m_rows.size()); }
    // The entry shown at `row` (the password included, for the entry form), or nothing.
    const PasswordModel *entryAt(int row) const;
    // The row showing the entry with this id, or -1.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void searchTextChanged();
    void countChanged();
    // The vault's entries changed (not the search): a row may now show another entry.
    void vaultChanged();

private:
    void followVault();
    // The rows become `rows` (the matches, found once by the caller), in one reset.
    void reset(QList<qsizetype> rows);
    void refilter();
    // Removes and inserts the rows that differ from `wanted`; false, with nothing done, past
    // so many separate moves that one reset costs the view less.
    bool moveRowsTo(const QList<qsizetype> &wanted);
    QList<qsizetype> matching() const;

    QPointer<PasswordProvider> m_provider;
    QString m_searchText;
    QList<qsizetype> m_rows; // ascending positions in m_provider->passwords()
    quint64 m_positionsGeneration = 0; // of the vault state, when the rows were made
};
