// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/vault/password_generator.h"
#include "support/test_main.h"

#include <QSet>
#include <QTest>

#include <array>
#include <cmath>

namespace {
const QString kLower = u"abcdefghijklmnopqrstuvwxyz"_qs;
const QString kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_qs;
const QString kDigits = u"0123456789"_qs;
const QString kSymbols = u"!@#%&*_"_qs;
const QString kAll = kLower + kUpper + kDigits + kSymbols;

bool hasOneOf(const QString &text, const QString &set)
{
    for (const QChar c : text)
        if (set.contains(c))
            return true;
    return false;
}

// Pearson's statistic of observed counts against a uniform expectation.
double chiSquare(const std::vector<double> &observed)
{
    double total = 0;
    for (double o : observed)
        total += o;
    const double expected = total / static_cast<double>(observed.size());
    double sum = 0;
    for (double o : observed)
        sum += (o - expected) * (o - expected) / expected;
    return sum;
}

// A bound on chi-square with k degrees of freedom that a fair source exceeds with a probability
// far below one in a million (Wilson-Hilferty, z = 6), so the test never flakes.
double generousBound(double k)
{
    const double z = 6.0;
    return k * std::pow(1 - 2 / (9 * k) + z * std::sqrt(2 / (9 * k)), 3);
}
} // namespace

class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lengthsAndSets_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("expected");
        for (const auto &[length, expected] :
            {std::pair<qint64, int> {16, 16}, {8, 8}, {99, 99}, {6, 6}, {5, 6}, {1, 6}, {0, 6}, {-3, 6}})
            QTest::addRow("%lld", static_cast<long long>(length)) << length << expected;
    }

    void lengthsAndSets()
    {
        QFETCH(qint64, length);
        QFETCH(int, expected);
        for (int i = 0; i < 200; ++i) {
            const QString password = PasswordGenerator::generateSecurePassword(length);
            QCOMPARE(password.size(), expected);
            QVERIFY(hasOneOf(password, kLower) && hasOneOf(password, kUpper) && hasOneOf(password, kDigits)
                && hasOneOf(password, kSymbols));
            for (const QChar c : password)
                QVERIFY2(kAll.contains(c), qPrintable(password));
        }
    }

    void followsTheDrawsExactly()
    {
        // With every draw 0: "aA0!" then "a"s, and the shuffle swaps each last position with 0.
        const auto zero = [](std::uint32_t) -> std::uint32_t { return 0; };
        QCOMPARE(PasswordGenerator::generateSecurePassword(6, zero), u"A0!aaa"_qs);
    }

    // No position favours any character and no character is favoured overall, so the four
    // guaranteed characters do not stay at the front.
    void noPositionOrCharacterIsFavoured()
    {
        constexpr int kDraws = 20000;
        constexpr int kLength = 8;
        std::array<std::vector<double>, kLength> perPosition;
        perPosition.fill(std::vector<double>(4, 0));
        std::vector<double> overall(69, 0);
        const std::array<const QString *, 4> sets {&kLower, &kUpper, &kDigits, &kSymbols};
        for (int i = 0; i < kDraws; ++i) {
            const QString password = PasswordGenerator::generateSecurePassword(kLength);
            for (int p = 0; p < kLength; ++p) {
                for (int s = 0; s < 4; ++s)
                    if (sets[s]->contains(password[p]))
                        perPosition[p][s] += 1;
                overall[kAll.indexOf(password[p])] += 1;
            }
        }
        // Every position holds the same mix of sets as every other.
        for (int s = 0; s < 4; ++s) {
            std::vector<double> acrossPositions;
            for (int p = 0; p < kLength; ++p)
                acrossPositions.push_back(perPosition[p][s]);
            QVERIFY2(chiSquare(acrossPositions) < generousBound(kLength - 1), qPrintable(QString::number(s)));
        }
        // Within each set, every character is as likely as its neighbours.
        qsizetype start = 0;
        for (const QString *set : sets) {
            const std::vector<double> counts(overall.begin() + start, overall.begin() + start + set->size());
            QVERIFY2(chiSquare(counts) < generousBound(double(set->size() - 1)), qPrintable(*set));
            start += set->size();
        }
    }

    void callsAreIndependent()
    {
        QSet<QString> seen;
        for (int i = 0; i < 1000; ++i)
            seen.insert(PasswordGenerator::generateSecurePassword(16));
        QCOMPARE(seen.size(), 1000);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_password_generator.moc"
