#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <vector>

// The administrator's list of user records: every record of the last load, and the rows that pass
// the search. Each record's card texts and its lower-cased search texts are worked out once, when the
// records arrive, so a keystroke only runs substring tests and tells the view which rows went or came
// back; nothing is rebuilt per keystroke.
//
// The search rule: the query is the search text lower-cased, then trimmed. An empty query shows every
// record. Otherwise a record shows when the query is a substring of its username, first_name,
// last_name, first_name + " " + last_name (trimmed) or studentgrade, each lower-cased, a missing or
// null value being the empty text. Records keep the server's order.
class UsersListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)

public:
    enum Role {
        UsernameRole = Qt::UserRole + 1, // username, or "Unknown" when missing
        FullNameRole,                    // first and last name, trimmed; empty when neither is there
        GradeRole,                       // "Grade: " + studentgrade as stored, or "Grade: N/A"
        StatusRole,                      // "Active" or "Locked"
        LockedRole,                      // true for "Locked"
        AccessibleNameRole,              // what a screen reader says for the card
        RecordRole,                      // the record itself
    };

    explicit UsersListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the records of a load and shows all of them, whatever the last query was.
    void setUsers(const QList<QVariantMap> &users);
    // Shows the records that pass searchText (the rule above).
    void applySearch(const QString &searchText);

    int totalCount() const { return int(m_rows.size()); }
    // The record shown at row, or an empty map when there is no such row.
    QVariantMap record(int row) const;

    // A value of a record in its text form: a missing or null value is the empty text, numbers in
    // decimal. Never throws.
    static QString textForm(const QVariantMap &record, const QString &key);
    // The query of a search text: lower-cased, then trimmed.
    static QString queryOf(const QString &searchText);

signals:
    void countChanged();

private:
    struct Row {
        QVariantMap record;
        QString username;
        QString fullName;
        QString grade;
        bool locked = false;
        // Lower-cased: username, first_name, last_name, the joined full name, studentgrade.
        QString search[5];
    };
    static Row makeRow(const QVariantMap &record);
    static bool matches(const Row &row, const QString &query);
    // Moves the shown rows to next (indexes into m_rows, ascending) with the fewest row signals.
    void showRows(std::vector<int> next);

    std::vector<Row> m_rows;
    std::vector<int> m_shown;
};
