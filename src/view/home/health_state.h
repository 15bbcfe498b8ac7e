// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vault's password health for the drawer's badge and the health view. Strength and reuse
// are worked out on a worker thread whenever the entries change (the view shows what is known
// meanwhile); the breach check runs only once the person has agreed to it, asked once, and
// then only for passwords it has not checked yet.

#include "providers/health/breach_check.h"
#include "providers/health/health_settings.h"
#include "providers/health/password_health.h"
#include "view/home/home_state.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class HealthState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HomeState *home READ home WRITE setHome NOTIFY homeChanged)
    // No report yet, or one being worked out again.
    Q_PROPERTY(bool isAssessing READ isAssessing NOTIFY stateChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    // The vault could not be loaded: there is nothing to judge, and no report will come.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY stateChanged)
    Q_PROPERTY(int issueCount READ issueCount NOTIFY reportChanged) // entries with any finding
    Q_PROPERTY(int weakCount READ weakCount NOTIFY reportChanged)
    Q_PROPERTY(int reusedCount READ reusedCount NOTIFY reportChanged)
    Q_PROPERTY(int breachedCount READ breachedCount NOTIFY reportChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY reportChanged) // entries with a password
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY reportChanged)
    // The entries of the filter, worst first: id, site, username, findings (a line of text).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY reportChanged)
    Q_PROPERTY(Consent breachConsent READ breachConsent NOTIFY breachChanged)
    Q_PROPERTY(bool isCheckingBreaches READ isCheckingBreaches NOTIFY breachChanged)
    Q_PROPERTY(double breachProgress READ breachProgress NOTIFY breachChanged)
    // Where the breach check stands, in a sentence; empty before it was ever asked.
    Q_PROPERTY(QString breachStatus READ breachStatus NOTIFY breachChanged)
    // The service's host, for the question that asks to use it.
    Q_PROPERTY(QString breachHost READ breachHost CONSTANT)
public:
    enum class Filter { All, Weak, Reused, Breached };
    Q_ENUM(Filter)
    enum class Consent { NotAsked, Allowed, Declined };
    Q_ENUM(Consent)

    explicit HealthState(QObject *parent = nullptr);

    HomeState *home() const { return m_home; }
    void setHome(HomeState *home);
    bool isAssessing() const { return m_assessing || !m_report; }
    bool hasReport() const { return m_report.has_value(); }
    bool loadFailed() const;
    int issueCount() const;
    int weakCount() const;
    int reusedCount() const;
    int breachedCount() const;
    int entryCount() const;
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    QVariantList rows() const { return m_rows; }
    Consent breachConsent() const { return static_cast<Consent>(m_settings.consent); }
    bool isCheckingBreaches() const { return m_checkingBreaches; }
    double breachProgress() const { return m_breachProgress; }
    QString breachStatus() const { return m_breachStatus; }
    QString breachHost() const { return m_settings.breachRangeUrl.host(); }

    // The view is showing: a breach check already agreed to runs for what is unchecked, and
    // keeps up with changed passwords until the view closes.
    Q_INVOKABLE void viewOpened();
    Q_INVOKABLE void viewClosed();
    // The drawer, whose badge counts the entries that need attention, is open. The entries are
    // assessed only while someone looks (the drawer or the view): a large vault is not read
    // through for nobody at every change.
    Q_INVOKABLE void drawerOpened();
    Q_INVOKABLE void drawerClosed();
    // The answer to the question, remembered in settings.ini; allowing runs the check,
    // declining stops one under way.
    Q_INVOKABLE void allowBreachCheck();
    Q_INVOKABLE void declineBreachCheck();
    // Asks the service again for every password; what is known stays until answered anew.
    Q_INVOKABLE void checkBreachesAgain();

    // The idle time after a change of the entries before they are assessed again.
    static constexpr int kSettleMs = 400;

Q_SIGNALS:
    void homeChanged();
    // The report, its counts or the rows shown (a new assessment, new breach counts, a filter).
    // Only then: the list is built again from the rows.
    void reportChanged();
    // Whether an assessment is under way, whether the vault could be loaded.
    void stateChanged();
    // The breach check's consent, progress or status.
    void breachChanged();

private:
    // The breach service and the consent, from the settings.
    void servicesReady() override;
    void scheduleAssessment();
    bool watched() const { return m_viewOpened || m_drawerOpened; }
    // Assesses now when the report is stale and the vault loaded.
    void assessIfStale();
    QCoro::Task<> assess();
    QCoro::Task<> checkBreaches();
    // A digest of a password under a key of this state alone, to tell whether an entry's
    // password is still the one whose breach count is known.
    QByteArray digest(const QString &password) const;
    void applyKnownBreaches();
    // The rows of the filter, built again after every change of the report or the filter.
    void buildRows();

    QPointer<HomeState> m_home;
    QTimer m_settle;
    HealthSettings m_settings;
    QByteArray m_digestKey;
    std::optional<PasswordHealth::Report> m_report;
    bool m_assessing = false;
    bool m_assessAgain = false;
    bool m_viewOpened = false;
    bool m_drawerOpened = false;
    bool m_stale = true; // the entries changed since the last assessment (or there was none)
    Filter m_filter = Filter::All;
    QVariantList m_rows;
    // Per entry id: the digest of the password checked and how often it was seen in breaches.
    QHash<QString, std::pair<QByteArray, qint64>> m_breaches;
    bool m_checkingBreaches = false;
    bool m_checkAgain = false;
    bool m_recheckAll = false;
    bool m_breachFailed = false; // the last check did not finish: no new one on its own
    double m_breachProgress = 0;
    QString m_breachStatus;
};
