#include "view/home/home_state.h"

#include "platform/devlog.h"
#include "providers/password_provider.h"

HomeState::HomeState(QObject *parent)
    : QObject(parent)
    , m_vault(std::make_unique<PasswordProvider>())
{
    connect(m_vault.get(), &PasswordProvider::changed, this, &HomeState::vaultChanged);
    m_entries.setProvider(m_vault.get());
}

HomeState::~HomeState()
{
    m_entries.setProvider(nullptr);
}

bool HomeState::isLoading() const
{
    return m_vault->isLoading();
}

bool HomeState::isEmpty() const
{
    return m_vault->passwords().isEmpty();
}

QString HomeState::profileEmail() const
{
    return m_vault->profileEmail().value_or(QString());
}

void HomeState::setSearchText(const QString &text)
{
    if (text == m_entries.searchText())
        return;
    m_entries.setSearchText(text);
    Q_EMIT searchTextChanged();
    qCInfo(lcDev).noquote() << text;
}
