#pragma once

#include "admin/SubjectCatalogue.h"

#include <QObject>
#include <QStringList>

// The subject part of a profile form, for its view: the choices, the options each dropdown
// offers, the final list, and the change rules of the catalogue. One instance per form.
class SubjectChoices : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QString grade READ grade WRITE setGrade NOTIFY changed)
    Q_PROPERTY(QString mathematics READ mathematics WRITE setMathematics NOTIFY changed)
    Q_PROPERTY(QString elective1 READ elective1 NOTIFY changed)
    Q_PROPERTY(QString elective2 READ elective2 NOTIFY changed)
    Q_PROPERTY(QString elective3 READ elective3 NOTIFY changed)
    Q_PROPERTY(bool k53 READ k53 NOTIFY changed)
    Q_PROPERTY(QStringList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(QStringList gradeOptions READ gradeOptions CONSTANT)
    Q_PROPERTY(QStringList mathematicsOptions READ mathematicsOptions NOTIFY changed)
    Q_PROPERTY(QStringList compulsorySubjects READ compulsorySubjects NOTIFY changed)
    Q_PROPERTY(QStringList finalSubjects READ finalSubjects NOTIFY changed)
    // The options of the three elective dropdowns, as properties so that a view's bindings follow them.
    Q_PROPERTY(QStringList elective1Options READ elective1Options NOTIFY changed)
    Q_PROPERTY(QStringList elective2Options READ elective2Options NOTIFY changed)
    Q_PROPERTY(QStringList elective3Options READ elective3Options NOTIFY changed)
    // False for a grade 10 to 12 form that still lacks its mathematics choice or an elective.
    Q_PROPERTY(bool complete READ isComplete NOTIFY changed)
    // Which section the view shows: "none" (language or grade missing), "catalogue" (grades R to 9,
    // the auto-assigned list) or "choices" (grades 10 to 12).
    Q_PROPERTY(QString section READ section NOTIFY changed)
    // The update form's labels carry " *" ("Mathematics *", "Subject 1 *").
    Q_PROPERTY(bool updateForm READ updateForm CONSTANT)

public:
    explicit SubjectChoices(subjects::FormKind form, QObject *parent = nullptr);

    const subjects::Choices &choices() const { return m_choices; }
    void setChoices(const subjects::Choices &choices); // one change notification

    QString language() const { return m_choices.language; }
    QString grade() const { return m_choices.grade; }
    QString mathematics() const { return m_choices.mathematics; }
    QString elective1() const { return m_choices.electives[0]; }
    QString elective2() const { return m_choices.electives[1]; }
    QString elective3() const { return m_choices.electives[2]; }
    bool k53() const { return m_choices.k53; }
    QStringList languageOptions() const;
    QStringList gradeOptions() const;
    QStringList mathematicsOptions() const;
    QStringList compulsorySubjects() const;
    QStringList finalSubjects() const;
    QStringList elective1Options() const { return electiveOptions(0); }
    QStringList elective2Options() const { return electiveOptions(1); }
    QStringList elective3Options() const { return electiveOptions(2); }
    QString section() const;
    bool updateForm() const { return m_form == subjects::FormKind::Update; }

    void setLanguage(const QString &language);
    void setGrade(const QString &grade);
    void setMathematics(const QString &mathematics);
    Q_INVOKABLE void setElective(int index, const QString &subject);
    Q_INVOKABLE void setK53(const QVariant &ticked);
    // The options of elective dropdown `index` (0 to 2).
    Q_INVOKABLE QStringList electiveOptions(int index) const;
    Q_INVOKABLE void clear(); // everything not chosen, K53 cleared
    bool isComplete() const;

signals:
    void changed();

private:
    subjects::FormKind m_form;
    subjects::Choices m_choices;
};
