/*
 * Presents user records as a filterable list model. setUsers converts each record once into a Row
 * holding display texts and five lowercase search texts, then resets the model. applySearch
 * collects the indexes of the matching rows and hands them to showRows, which turns the difference
 * from m_shown into insert and remove signals. m_rows holds every user and m_shown the ascending
 * indexes the view sees, so view row n is m_rows[m_shown[n]].
 */
#include "UsersListModel.h"

namespace {

// Beyond this many separate runs of rows going or coming back, one reset tells the view more cheaply.
constexpr std::size_t kMaxRowSignals = 32;

// A key that is absent or holds null counts as missing; an empty string does not.
bool missing(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    return !value.isValid() || value.isNull();
}

} // namespace

UsersListModel::UsersListModel(QObject *parent) : QAbstractListModel(parent) {}

QString UsersListModel::textForm(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    if (!value.isValid() || value.isNull()) return {};
    return value.toString();
}

// Lowercasing here matches the lowercase search texts that makeRow builds.
QString UsersListModel::queryOf(const QString &searchText) { return searchText.toLower().trimmed(); }

UsersListModel::Row UsersListModel::makeRow(const QVariantMap &record) {
    Row row;
    row.record = record;
    const QString username = textForm(record, QStringLiteral("username"));
    const QString firstName = textForm(record, QStringLiteral("first_name"));
    const QString lastName = textForm(record, QStringLiteral("last_name"));
    const QString grade = textForm(record, QStringLiteral("studentgrade"));
    // A missing username shows as "Unknown", but its search text stays empty, so searching for
    // "unknown" does not find it.
    row.username = missing(record, QStringLiteral("username")) ? QStringLiteral("Unknown") : username;
    // Trimming drops the joining space when one part is empty, so a record with only the last name
    // "Smith" gives "Smith".
    row.fullName = (firstName + QLatin1Char(' ') + lastName).trimmed();
    row.grade = "Grade: " + (missing(record, QStringLiteral("studentgrade")) ? QStringLiteral("N/A") : grade);
    // A record without a role is unlocked; any role other than "um_user" marks it locked.
    row.locked = !missing(record, QStringLiteral("role")) && textForm(record, QStringLiteral("role")) != "um_user";
    row.search[0] = username.toLower();
    row.search[1] = firstName.toLower();
    row.search[2] = lastName.toLower();
    row.search[3] = row.fullName.toLower();
    row.search[4] = grade.toLower();
    return row;
}

bool UsersListModel::matches(const Row &row, const QString &query) {
    // A substring of any of the five texts is enough for a match.
    for (const QString &text : row.search)
        if (text.contains(query)) return true;
    return false;
}

int UsersListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QVariant UsersListModel::data(const QModelIndex &index, int role) const {
    // The row is checked against m_shown, the visible subset, before it is mapped into m_rows.
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_shown.size())) return {};
    const Row &row = m_rows[std::size_t(m_shown[std::size_t(index.row())])];
    switch (role) {
    case Qt::DisplayRole:
    case UsernameRole: return row.username;
    case FullNameRole: return row.fullName;
    case GradeRole: return row.grade;
    case StatusRole: return row.locked ? QStringLiteral("Locked") : QStringLiteral("Active");
    case LockedRole: return row.locked;
    // Example: "jdoe, Jane Doe, Grade: 10, Active"; the name part is left out when it is empty.
    case AccessibleNameRole: {
        QStringList parts{row.username};
        if (!row.fullName.isEmpty()) parts << row.fullName;
        parts << row.grade << (row.locked ? QStringLiteral("Locked") : QStringLiteral("Active"));
        return parts.join(QStringLiteral(", "));
    }
    case RecordRole: return row.record;
    default: return {};
    }
}

QHash<int, QByteArray> UsersListModel::roleNames() const {
    return {{UsernameRole, "username"}, {FullNameRole, "fullName"}, {GradeRole, "grade"},
            {StatusRole, "status"},     {LockedRole, "locked"},     {AccessibleNameRole, "accessibleName"},
            {RecordRole, "record"}};
}

QVariantMap UsersListModel::record(int row) const {
    // row is a position in the view, not an index into the full list.
    if (row < 0 || row >= int(m_shown.size())) return {};
    return m_rows[std::size_t(m_shown[std::size_t(row)])].record;
}

void UsersListModel::setUsers(const QList<QVariantMap> &users) {
    // Every Row is rebuilt and all of them are shown again, so an earlier search is not reapplied
    // until applySearch runs.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(std::size_t(users.size()));
    for (const QVariantMap &record : users)
        m_rows.push_back(makeRow(record));
    m_shown.resize(m_rows.size());
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        m_shown[i] = int(i);
    endResetModel();
    emit countChanged();
}

void UsersListModel::applySearch(const QString &searchText) {
    const QString query = queryOf(searchText);
    std::vector<int> next;
    next.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (query.isEmpty() || matches(m_rows[i], query)) next.push_back(int(i));
    showRows(std::move(next));
}

void UsersListModel::showRows(std::vector<int> next) {
    if (next == m_shown) return;
    // Both lists are ascending indexes into m_rows, so one walk over them finds the runs of rows to
    // remove and to insert; pos is where the walk stands in the list as changed so far.
    struct Op {
        bool insert;
        int pos;
        int count;
        std::size_t from; // first index in next, for an insertion
    };
    std::vector<Op> ops;
    std::size_t i = 0, j = 0;
    int pos = 0;
    // The walk stops as soon as it holds more than kMaxRowSignals operations, and the partial list
    // is then thrown away in favour of a reset.
    while ((i < m_shown.size() || j < next.size()) && ops.size() <= kMaxRowSignals) {
        // An index only in the current list is removed at pos. pos stays put because removed rows
        // vanish, so consecutive removals merge into one run.
        if (j == next.size() || (i < m_shown.size() && m_shown[i] < next[j])) {
            if (!ops.empty() && !ops.back().insert && ops.back().pos == pos)
                ++ops.back().count;
            else
                ops.push_back({false, pos, 1, 0});
            ++i;
        } else if (i == m_shown.size() || next[j] < m_shown[i]) {
            if (!ops.empty() && ops.back().insert && ops.back().pos + ops.back().count == pos)
                ++ops.back().count;
            else
                ops.push_back({true, pos, 1, j});
            ++j;
            ++pos;
        } else {
            // An index present in both lists stays, and the walk moves past it in both.
            ++i;
            ++j;
            ++pos;
        }
    }
    const int before = rowCount();
    if (ops.size() > kMaxRowSignals) {
        beginResetModel();
        m_shown = std::move(next);
        endResetModel();
    } else {
        // The operations apply in walk order, so each pos is valid in m_shown as already changed.
        // Example: {0,1,2,3} to {0,2,4} gives remove(pos 1), remove(pos 2) and insert(pos 2,
        // next[2]), which pass through {0,2,3} and {0,2} to reach {0,2,4}.
        for (const Op &op : ops) {
            if (op.insert) {
                beginInsertRows({}, op.pos, op.pos + op.count - 1);
                m_shown.insert(m_shown.begin() + op.pos, next.begin() + std::ptrdiff_t(op.from),
                               next.begin() + std::ptrdiff_t(op.from) + op.count);
                endInsertRows();
            } else {
                beginRemoveRows({}, op.pos, op.pos + op.count - 1);
                m_shown.erase(m_shown.begin() + op.pos, m_shown.begin() + op.pos + op.count);
                endRemoveRows();
            }
        }
    }
    // countChanged is emitted only when the visible size differs; exchanging rows one for one
    // sends none.
    if (rowCount() != before) emit countChanged();
}
