// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/health_state.h"

#include "platform/auth/auth_client.h"
#include "platform/crypto/secure_random.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "platform/settings.h"
#include "providers/vault/password_provider.h"

#include <QLocale>
#include <QMessageAuthenticationCode>

#include <algorithm>

// Keeps a health report of the vault's passwords and turns it into counts and display rows. A
// change of the entries marks the report stale and, while the view or the drawer is open, starts a
// settle timer that ends in assess(), which may go on to checkBreaches(). Breach answers live
// apart from the report, in m_breaches, and applyKnownBreaches() lays them over each new report.
// Both coroutines let one run work at a time: a call during a run sets a flag that asks for
// another round.
HealthState::HealthState(QObject *parent)
    : ScreenState(parent)
    , m_digestKey(SecureRandom::bytes(32))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { Detached::start(assess()); });
}

void HealthState::servicesReady()
{
    m_settings = HealthSettings::load(app().settings());
    Q_EMIT breachChanged();
}

void HealthState::setHome(HomeState *home)
{
    if (home == m_home)
        return;
    // Without this, changes in the former home would go on scheduling assessments here.
    if (m_home)
        disconnect(m_home, nullptr, this, nullptr);
    m_home = home;
    if (m_home)
        connect(m_home, &HomeState::vaultChanged, this, &HealthState::scheduleAssessment);
    Q_EMIT homeChanged();
    scheduleAssessment();
}

void HealthState::scheduleAssessment()
{
    Q_EMIT stateChanged(); // loadFailed may have changed
    // Set even when no timer starts below, so that assessIfStale() catches up at the next opening
    // of the view or the drawer.
    m_stale = true;
    // Starting a running timer restarts it: changes at 0, 100 and 300 ms give one assessment, at
    // 700 ms.
    if (watched() && m_home && !m_home->isLoading() && !m_home->loadFailed())
        m_settle.start();
}

void HealthState::assessIfStale()
{
    if (m_stale && m_home && !m_home->isLoading() && !m_home->loadFailed()) {
        // A timer left running would assess the same entries a second time.
        m_settle.stop();
        Detached::start(assess());
    }
}

QByteArray HealthState::digest(const QString &password) const
{
    // HMAC-SHA-256 under the random key made in the constructor: equal passwords give equal
    // digests within this object, and m_breaches need not hold the passwords themselves.
    return QMessageAuthenticationCode::hash(password.toUtf8(), m_digestKey, QCryptographicHash::Sha256);
}

QCoro::Task<> HealthState::assess()
{
    if (m_assessing) {
        m_assessAgain = true;
        co_return;
    }
    QPointer self(this);
    do {
        // Cleared before the entries are read, so a request that comes during the await below is
        // kept for another round.
        m_assessAgain = false;
        if (!m_home)
            break;
        m_assessing = true;
        // Also cleared before the read: a change during the await marks the report stale again.
        m_stale = false;
        Q_EMIT stateChanged();
        PasswordProvider &vault = m_home->vault();
        QStringList accountWords = PasswordStrength::userWords(vault.profileName(), vault.profileEmail());
        QCoro::Task<PasswordHealth::Report> assessing
            = PasswordHealth::assessInBackground(vault.passwords(), std::move(accountWords));
        PasswordHealth::Report report = co_await std::move(assessing);
        // The object may have gone during the await; until this test passes, no member may be
        // touched.
        if (!self)
            co_return;
        m_assessing = false;
        // The home went away meanwhile, so the report of its entries is dropped.
        if (!m_home)
            break;
        m_report = std::move(report);
        // The assessment was given no breach answers; they must be in place before reportChanged()
        // makes the view read counts and rows.
        applyKnownBreaches();
        Q_EMIT reportChanged();
    } while (m_assessAgain);
    Q_EMIT stateChanged();
    // While the view shows, new and changed passwords are checked too; not after a failure,
    // which waits for the person to open the view again or ask.
    if (m_viewOpened && !m_breachFailed && breachConsent() == Consent::Allowed)
        Detached::start(checkBreaches());
}

void HealthState::applyKnownBreaches()
{
    if (!m_report || !m_home)
        return;
    QHash<QString, qint64> known;
    for (const PasswordModel &entry : m_home->vault().passwords()) {
        const auto it = m_breaches.constFind(entry.id);
        // A count holds for the password it was asked for. If an entry was seen 12 times and its
        // password is then changed, the digests differ, the 12 is left out here, and
        // checkBreaches() takes the entry as unchecked.
        if (it != m_breaches.cend() && entry.password && it->first == digest(*entry.password))
            known.insert(entry.id, it->second);
    }
    m_report->setBreaches(known);
    buildRows();
}

QCoro::Task<> HealthState::checkBreaches()
{
    if (!m_home || breachConsent() != Consent::Allowed)
        co_return;
    if (m_checkingBreaches) {
        // The running loop reads the entries afresh in its next round, so the later request needs
        // no list of its own.
        m_checkAgain = true;
        co_return;
    }
    QPointer self(this);
    do {
        m_checkAgain = false;
        // Tested again in each round, as the home or the consent may have changed during the last
        // await.
        if (!m_home || breachConsent() != Consent::Allowed)
            break;
        // Only passwords not checked yet (a new entry, a changed password), unless all were
        // asked for again; what is known stays until a new answer replaces it.
        const bool all = std::exchange(m_recheckAll, false);
        QList<std::pair<QString, QString>> unchecked;
        // Taken before the await, so an answer is stored with the password that was asked about,
        // even if the entry is edited meanwhile.
        QHash<QString, QByteArray> digests;
        for (const PasswordModel &entry : m_home->vault().passwords()) {
            if (!entry.password || entry.password->isEmpty())
                continue;
            const QByteArray current = digest(*entry.password);
            const auto it = m_breaches.constFind(entry.id);
            if (!all && it != m_breaches.cend() && it->first == current)
                continue;
            unchecked.append({entry.id, *entry.password});
            digests.insert(entry.id, current);
        }
        // With nothing left to ask, the code after the loop still sets the finished status.
        if (unchecked.isEmpty())
            break;
        m_checkingBreaches = true;
        m_breachFailed = false;
        m_breachProgress = 0;
        m_breachStatus = tr("Checking against known breaches…");
        Q_EMIT breachChanged();
        // Named, not temporaries of the co_await: GCC destroys a temporary lambda there twice.
        const BreachCheck::Progress progress = [self](qsizetype done, qsizetype total) {
            if (!self)
                return;
            // A total of zero counts as finished, which avoids dividing by zero; 30 of 120 gives
            // 0.25.
            self->m_breachProgress = total > 0 ? double(done) / double(total) : 1.0;
            Q_EMIT self->breachChanged();
        };
        // Stops when this view's state goes (a lock, a sign-out) or the check is turned off.
        const BreachCheck::StillWanted stillWanted
            = [self] { return self && self->breachConsent() == Consent::Allowed; };
        // The list is moved away here; digests stays behind to pair the answers with their
        // passwords.
        QCoro::Task<BreachCheck::Outcome> checking
            = BreachCheck::check(m_settings.breachRangeUrl, std::move(unchecked), {}, progress, stillWanted);
        const BreachCheck::Outcome outcome = co_await std::move(checking);
        if (!self)
            co_return;
        m_checkingBreaches = false;
        // Done before the error is looked at, so counts that came with an error are stored too.
        for (auto it = outcome.counts.cbegin(); it != outcome.counts.cend(); ++it)
            m_breaches.insert(it.key(), {digests.value(it.key()), it.value()});
        // A stop because consent was withdrawn is no failure: m_breachFailed stays false and no
        // error is shown.
        if (outcome.error && breachConsent() != Consent::Allowed) {
            m_breachStatus.clear(); // turned off meanwhile
            m_checkAgain = false;
        } else if (outcome.error) {
            // Keeps assess() from starting another check by itself; viewOpened() and
            // checkBreachesAgain() clear it.
            m_breachFailed = true;
            qCWarning(lcDev) << "Breach check:" << *outcome.error;
            m_breachStatus = tr("The breach check did not finish: %1. %2 not checked.")
                                 .arg(*outcome.error,
                                     outcome.unchecked == 1 ? tr("1 password was")
                                                            : tr("%1 passwords were").arg(outcome.unchecked));
            m_checkAgain = false;
        }
        applyKnownBreaches();
        Q_EMIT reportChanged();
        Q_EMIT breachChanged();
        // Leaves before the finished status below can replace the error text.
        if (outcome.error)
            co_return;
    } while (m_checkAgain);
    // If consent was withdrawn, the status that declineBreachCheck() emptied must not be filled
    // again.
    if (!self || breachConsent() != Consent::Allowed)
        co_return;
    m_checkingBreaches = false;
    m_breachStatus = tr("Checked against known breaches.");
    Q_EMIT breachChanged();
}

void HealthState::viewOpened()
{
    m_viewOpened = true;
    m_breachFailed = false;
    assessIfStale(); // which checks breaches when it ends
    // A stale report has just set m_assessing, since a QCoro task runs at once up to its first
    // suspension. The check is then left to the end of assess(), which sees the new passwords too.
    if (breachConsent() == Consent::Allowed && m_report && !m_assessing)
        Detached::start(checkBreaches());
}

void HealthState::viewClosed()
{
    // A breach check under way goes on, as its stop condition looks at consent and not at the
    // view; only the automatic start in assess() is held back.
    m_viewOpened = false;
}

void HealthState::drawerOpened()
{
    m_drawerOpened = true;
    assessIfStale();
}

void HealthState::drawerClosed()
{
    m_drawerOpened = false;
}

void HealthState::allowBreachCheck()
{
    m_settings.consent = HealthSettings::BreachConsent::Allowed;
    HealthSettings::saveConsent(app().settings(), m_settings.consent);
    Q_EMIT breachChanged();
    // Otherwise the check waits for the end of assess(), which starts it if the view is open and
    // the last check did not fail.
    if (m_report && !m_assessing)
        Detached::start(checkBreaches());
}

void HealthState::declineBreachCheck()
{
    // A check under way stops before its next request; what it learnt is forgotten.
    m_settings.consent = HealthSettings::BreachConsent::Declined;
    HealthSettings::saveConsent(app().settings(), m_settings.consent);
    m_breaches.clear();
    m_breachStatus.clear();
    applyKnownBreaches();
    Q_EMIT reportChanged();
    Q_EMIT breachChanged();
}

void HealthState::checkBreachesAgain()
{
    // Taken and reset by the next round that starts, so one request asks for all passwords once,
    // even when a check is already running.
    m_recheckAll = true;
    m_breachFailed = false;
    Detached::start(checkBreaches());
}

bool HealthState::loadFailed() const
{
    return m_home && m_home->loadFailed();
}

int HealthState::issueCount() const
{
    // Zero also stands for no report yet, here and in the counts below; hasReport() tells the two
    // apart.
    return m_report ? static_cast<int>(m_report->withFindings) : 0;
}

int HealthState::weakCount() const
{
    return m_report ? static_cast<int>(m_report->weak) : 0;
}

int HealthState::reusedCount() const
{
    return m_report ? static_cast<int>(m_report->reused) : 0;
}

int HealthState::breachedCount() const
{
    return m_report ? static_cast<int>(m_report->breached) : 0;
}

int HealthState::entryCount() const
{
    return m_report ? static_cast<int>(m_report->entries.size()) : 0;
}

void HealthState::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    // rows() returns the stored list, so it must be rebuilt before the signal.
    buildRows();
    Q_EMIT reportChanged();
}

void HealthState::buildRows()
{
    // Emptied before the test, so no rows outlive the report.
    m_rows.clear();
    if (!m_report)
        return;
    // These point into m_report->entries, which must not change until the rows are made.
    QList<const PasswordHealth::EntryHealth *> shown;
    QHash<int, QStringList> sitesByGroup;
    for (const PasswordHealth::EntryHealth &entry : m_report->entries) {
        // Gathered before the filter applies, so a row can name entries the filter hides. An entry
        // without a site goes by its username.
        if (entry.sharedWith > 0)
            sitesByGroup[entry.reuseGroup] << (entry.site.isEmpty() ? entry.username : entry.site);
        // Filter::All means all entries with a finding, not the whole vault.
        const bool listed = m_filter == Filter::All ? entry.hasFinding()
            : m_filter == Filter::Weak              ? entry.weak()
            : m_filter == Filter::Reused            ? entry.reused()
                                                    : entry.breached();
        if (listed)
            shown << &entry;
    }
    // Worst first: breached, then weak (the password or the one-time code), then reused only;
    // by site within each.
    const auto rank = [](const PasswordHealth::EntryHealth *entry) {
        return entry->breached() ? 0 : entry->weak() || entry->otpProblem() ? 1 : 2;
    };
    // Stable, so entries equal in rank and site keep the report's order.
    std::stable_sort(shown.begin(), shown.end(), [&](const auto *a, const auto *b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a->site.compare(b->site, Qt::CaseInsensitive) < 0;
    });
    const QLocale locale;
    m_rows.reserve(shown.size());
    for (const PasswordHealth::EntryHealth *entry : std::as_const(shown)) {
        QStringList findings;
        if (entry->breached()) {
            const qint64 seen = entry->breachCount.value_or(0);
            findings << (seen == 1 ? tr("Found once in known breaches")
                                   : tr("Found %1 times in known breaches").arg(locale.toString(seen)));
        }
        if (entry->weak())
            findings << PasswordStrength::name(entry->level);
        if (entry->sharedWith > 0) {
            QStringList others = sitesByGroup.value(entry->reuseGroup);
            // Takes out this entry's own label, which must be formed as in the first loop, and
            // just one copy of it. In a group of shop, shop, mail and bank, a shop row keeps shop,
            // mail and bank, and reads "shop, mail and 1 more".
            others.removeOne(entry->site.isEmpty() ? entry->username : entry->site);
            const QString named = others.mid(0, 2).join(QStringLiteral(", "));
            findings << (others.size() > 2
                    ? tr("Same password as %1 and %2 more").arg(named).arg(others.size() - 2)
                    : tr("Same password as %1").arg(named));
        }
        if (entry->earlierOfOthers > 0)
            findings << (entry->earlierOfOthers == 1
                    ? tr("An earlier password of another entry")
                    : tr("An earlier password of %1 other entries").arg(entry->earlierOfOthers));
        if (entry->otp == PasswordHealth::OtpFinding::Weak)
            findings << tr("Weak one-time code (a %1-bit key)").arg(entry->otpKeyBits);
        else if (entry->otp == PasswordHealth::OtpFinding::Malformed)
            findings << tr("One-time code cannot be read: %1").arg(entry->otpError);
        // An entry may have gathered several findings; they are joined in the order tested above,
        // breaches first and the one-time code last.
        m_rows.append(QVariantMap {{QStringLiteral("id"), entry->id}, {QStringLiteral("site"), entry->site},
            {QStringLiteral("username"), entry->username},
            {QStringLiteral("findings"), findings.join(QStringLiteral(" · "))}});
    }
}
