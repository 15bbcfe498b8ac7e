// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/password_list_model.h"

#include "providers/vault/password_provider.h"

// Shows the vault's entries as rows by keeping a list of positions and reading the records through
// them on demand. When the vault or the search text changes, the matching positions are fetched
// again and compared with the rows, which are then moved piecemeal or reset. Positions keep their
// meaning only within one generation of the vault's list, so the generation is noted with each
// reset and compared before rows are moved.
PasswordListModel::PasswordListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void PasswordListModel::setProvider(PasswordProvider *provider)
{
    // Without this the former vault state would go on driving the rows.
    if (m_provider)
        disconnect(m_provider, nullptr, this, nullptr);
    m_provider = provider;
    if (m_provider)
        connect(m_provider, &PasswordProvider::changed, this, &PasswordListModel::followVault);
    reset(matching());
}

void PasswordListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    // Stored before anything else runs, as matching() reads it.
    m_searchText = text;
    Q_EMIT searchTextChanged();
    refilter();
}

QList<qsizetype> PasswordListModel::matching() const
{
    return m_provider ? m_provider->matchingPositions(m_searchText) : QList<qsizetype> {};
}

void PasswordListModel::reset(QList<qsizetype> rows)
{
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    // Noted together with the rows, so followVault() can tell whether they still point at the same
    // entries.
    m_positionsGeneration = m_provider ? m_provider->positionsGeneration() : 0;
    endResetModel();
    // Sent after the reset has ended, when listeners can read the new rows.
    if (count() != before)
        Q_EMIT countChanged();
}

void PasswordListModel::followVault()
{
    QList<qsizetype> wanted = matching();
    // The order matters: moveRowsTo() changes the rows, so it may run only once the generations
    // are known to agree. When it declines, `wanted` is still whole for the reset.
    if (!m_provider || m_provider->positionsGeneration() != m_positionsGeneration || !moveRowsTo(wanted)) {
        reset(std::move(wanted));
    } else if (!m_rows.isEmpty()) {
        // An entry changed in place keeps its row: the rows shown read their entries again.
        Q_EMIT dataChanged(index(0), index(count() - 1));
    }
    // Comes last, so a listener that looks up a row or an id finds the new rows.
    Q_EMIT vaultChanged();
}

namespace {

// Past this many separate removals and insertions, one reset costs the view less.
constexpr int kMaxRowMoves = 64;

// Walks two ascending position lists, calling out each run of positions only in `from`
// (removed) or only in `to` (inserted), at the row where it happens in the list being turned
// from one into the other. Returns the number of runs.
template<typename Removed, typename Inserted>
int diffRuns(const QList<qsizetype> &from, const QList<qsizetype> &to, Removed removed, Inserted inserted)
{
    // For example, from {0, 2, 3, 5} to {0, 3, 4, 5}: 0 is kept, 2 is removed at row 1, 3 is kept,
    // 4 is inserted at row 2 and 5 is kept, which makes two runs.
    int runs = 0;
    // `row` counts in the list as edited so far: a removal leaves it, since the later rows slide
    // up, and an insertion moves it past the new rows.
    qsizetype i = 0, j = 0, row = 0;
    while (i < from.size() || j < to.size()) {
        if (i < from.size() && j < to.size() && from[i] == to[j]) {
            ++i, ++j, ++row;
        } else if (j == to.size() || (i < from.size() && from[i] < to[j])) {
            const qsizetype first = i;
            while (i < from.size() && (j == to.size() || from[i] < to[j]))
                ++i;
            removed(row, first, i - first);
            ++runs;
        } else {
            const qsizetype first = j;
            while (j < to.size() && (i == from.size() || to[j] < from[i]))
                ++j;
            inserted(row, first, j - first);
            row += j - first;
            ++runs;
        }
    }
    return runs;
}

} // namespace

void PasswordListModel::refilter()
{
    // Only the filter changed, so rows that stay show the same entries and need no dataChanged.
    QList<qsizetype> wanted = matching();
    if (!moveRowsTo(wanted))
        reset(std::move(wanted));
}

bool PasswordListModel::moveRowsTo(const QList<qsizetype> &wanted)
{
    // A first pass only counts, so declining leaves the rows untouched. Exactly 64 runs are still
    // moved one by one.
    const auto nothing = [](qsizetype, qsizetype, qsizetype) {};
    if (diffRuns(m_rows, wanted, nothing, nothing) > kMaxRowMoves)
        return false;
    const int before = count();
    // The second pass walks this copy while its callbacks edit m_rows.
    const QList<qsizetype> shown = m_rows;
    diffRuns(
        shown, wanted,
        [this](qsizetype row, qsizetype, qsizetype length) {
            // The last row is inclusive: three rows removed at row 2 are rows 2 to 4.
            beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row + length - 1));
            m_rows.remove(row, length);
            endRemoveRows();
        },
        [this, &wanted](qsizetype row, qsizetype first, qsizetype length) {
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + length - 1));
            // Makes room with zeros, then fills in the real positions before endInsertRows() lets
            // views read them. `first` counts in `wanted`, `row` in m_rows.
            m_rows.insert(row, length, 0);
            std::copy_n(wanted.cbegin() + first, length, m_rows.begin() + row);
            endInsertRows();
        });
    if (count() != before)
        Q_EMIT countChanged();
    return true;
}

const PasswordModel *PasswordListModel::entryAt(int row) const
{
    // The pointer returned leads into the vault's own list, so it is to be used before that list
    // changes.
    if (!m_provider || row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_provider->passwords().at(m_rows.at(row));
}

int PasswordListModel::rowOf(const QString &id) const
{
    // Searches only the rows shown, so an entry hidden by the search gives -1 too.
    if (!m_provider || id.isEmpty())
        return -1;
    const QList<PasswordModel> &entries = m_provider->passwords();
    const auto found
        = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](qsizetype at) { return entries.at(at).id == id; });
    return found == m_rows.cend() ? -1 : static_cast<int>(found - m_rows.cbegin());
}

int PasswordListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

namespace {

// A role for each field a row may show, the table's position after Qt::UserRole: every field
// but the owner and the secrets (the list never shows a password).
const EntrySchema::Field *fieldOf(int role)
{
    // The first field has role Qt::UserRole + 1, which gives 0 here.
    const int at = role - Qt::UserRole - 1;
    if (at < 0 || at >= int(std::size(EntrySchema::kFields)))
        return nullptr;
    const EntrySchema::Field &field = EntrySchema::kFields[at];
    return field.isSecret() || field.required == &PasswordModel::uid ? nullptr : &field;
}

} // namespace

QVariant PasswordListModel::data(const QModelIndex &index, int role) const
{
    const PasswordModel *entry = entryAt(index.row());
    if (!entry || index.parent().isValid())
        return {};
    // The display text is the username: its place in the field table gives the role, which then
    // takes the usual way below.
    if (role == Qt::DisplayRole)
        role = Qt::UserRole + 1 + int(&EntrySchema::of(&PasswordModel::username) - EntrySchema::kFields);
    const EntrySchema::Field *field = fieldOf(role);
    const std::optional<QString> text = field ? entry->value(*field) : std::nullopt;
    // A value the entry lacks gives an invalid QVariant, not an empty text.
    return text ? QVariant(*text) : QVariant();
}

QHash<int, QByteArray> PasswordListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    // Fields that fieldOf() refuses get no name but keep their number, so the roles after them do
    // not shift.
    for (int role = Qt::UserRole + 1; role <= Qt::UserRole + int(std::size(EntrySchema::kFields)); ++role)
        if (const EntrySchema::Field *field = fieldOf(role))
            // ("id" is QML's own)
            names.insert(role,
                field->required == &PasswordModel::id ? QByteArrayLiteral("entryId") : field->key.toLatin1());
    return names;
}
