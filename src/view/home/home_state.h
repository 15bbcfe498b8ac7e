#pragma once

// The home route's state: the one vault state of this visit of "/home" (created with the route,
// gone with it) and the list the home screen shows of it.

#include "view/home/password_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PasswordProvider;

class HomeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY vaultChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY vaultChanged)
    Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY vaultChanged)
    Q_PROPERTY(PasswordListModel *entries READ entries CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    explicit HomeState(QObject *parent = nullptr);
    ~HomeState() override;

    bool isLoading() const;
    bool isEmpty() const;
    QString profileEmail() const;
    PasswordListModel *entries() { return &m_entries; }
    QString searchText() const { return m_entries.searchText(); }
    void setSearchText(const QString &text);
    PasswordProvider &vault() { return *m_vault; }

Q_SIGNALS:
    void vaultChanged();
    void searchTextChanged();

private:
    std::unique_ptr<PasswordProvider> m_vault;
    PasswordListModel m_entries;
};
