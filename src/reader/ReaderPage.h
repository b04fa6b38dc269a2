#pragma once

#include "data/DatabaseHelper.h"
#include "foundation/Page.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

// The offline reader, under "/reader": the lesson pages the learner downloaded (pagetype "lesson" of
// the user's grade and language, reading::scopeFor), read with no connection.
//
// Two modes. "contents": the subjects of the user (reading::orderedSubjects), the chosen subject's
// days in daynr order and their parts in lessonpartnr order, labelled with the chapter and section
// names where a page carries them; the saved pages; a search field. "lesson": one part, its html
// shown as read-only rich text (ReaderHtml: nothing runs, nothing is fetched), previous and next part
// across the days of its subject, "Stoor bladsy" / "Save page", and back to the contents.
//
// Every part opened becomes the user's reading position (the dashboard's "Continue reading"). The
// text size is a preference ("reader_text_size"), changed with Ctrl+plus and Ctrl+minus. Texts in
// Afrikaans or English by the user's language. Every decision is made here; the view only binds.
class ReaderPage : public Page {
    Q_OBJECT
    Q_PROPERTY(bool afrikaans READ afrikaans NOTIFY changed)
    // Every label of the screen in the user's language: title, contents, savedPages, noSavedPages,
    // removeSaved, savePage, pageSaved, previous, next, back, searchPlaceholder, searchName, noResults,
    // noLessons, download, textLarger, textSmaller, subjectPicker.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // "contents" or "lesson".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    // False when no lesson page of the scope is stored: the contents say so and offer the download.
    Q_PROPERTY(bool hasLessons READ hasLessons NOTIFY changed)

    // Contents.
    Q_PROPERTY(QStringList subjects READ subjects NOTIFY changed)
    Q_PROPERTY(int subjectIndex READ subjectIndex NOTIFY changed)
    // The chosen subject's rows in order: a day heading {kind: "day", label} before its parts
    // {kind: "part", id (idonserver), label ("Deel 2" / "Part 2"), detail (chapter · section or ""),
    // current (the part last read)}.
    Q_PROPERTY(QVariantList contentsRows READ contentsRows NOTIFY changed)
    // {id (saved row id), title (subject · day · part, or subject alone once the lesson is gone),
    // detail (when it was saved)}, the most recently saved first.
    Q_PROPERTY(QVariantList savedPages READ savedPages NOTIFY changed)
    // The search as typed, and its hits: {id (idonserver), title (subject · day · part),
    // snippet (rich text: the passage HTML-escaped, the found words in <b>)}. Empty for an empty text.
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)
    Q_PROPERTY(QVariantList searchResults READ searchResults NOTIFY searchChanged)

    // Lesson.
    Q_PROPERTY(qint64 currentId READ currentId NOTIFY changed)
    // "Afrikaans HT · Dag 3 · Deel 2"; the chapter and section names.
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY changed)
    Q_PROPERTY(QString currentDetail READ currentDetail NOTIFY changed)
    // The page's html made safe to show (ReaderHtml::forDisplay).
    Q_PROPERTY(QString currentHtml READ currentHtml NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    // Whether the shown page is among the saved pages.
    Q_PROPERTY(bool currentSaved READ currentSaved NOTIFY changed)
    // The body text's pixel size, kSmallestTextSize to kLargestTextSize.
    Q_PROPERTY(int textSize READ textSize NOTIFY textSizeChanged)

public:
    static constexpr int kDefaultTextSize = 18;
    static constexpr int kSmallestTextSize = 12;
    static constexpr int kLargestTextSize = 40;
    static constexpr int kTextSizeStep = 2;
    static inline const QString kTextSizeKey = QStringLiteral("reader_text_size");

    // openOn: the idonserver (as text) of a lesson page to open on; empty, unknown or not a number
    // opens the contents.
    ReaderPage(AppContext &context, QString openOn);
    ~ReaderPage() override;
    QString viewName() const override { return QStringLiteral("reader/ReaderPage.qml"); }

    bool afrikaans() const;
    QVariantMap texts() const;
    QString mode() const;
    bool hasLessons() const;
    QStringList subjects() const;
    int subjectIndex() const;
    QVariantList contentsRows() const;
    QVariantList savedPages() const;
    QString searchText() const;
    QVariantList searchResults() const;
    qint64 currentId() const;
    QString currentTitle() const;
    QString currentDetail() const;
    QString currentHtml() const;
    bool hasPrevious() const;
    bool hasNext() const;
    bool currentSaved() const;
    int textSize() const;

    // From the view.
    Q_INVOKABLE void selectSubject(int index);
    // Opens that lesson page (its subject becomes the chosen one) and makes it the reading position.
    Q_INVOKABLE void openPart(qint64 idOnServer);
    Q_INVOKABLE void openNext();
    Q_INVOKABLE void openPrevious();
    Q_INVOKABLE void showContents();
    // Lesson mode: back to the contents. Contents: leaves the screen (back to the dashboard).
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void saveCurrentPage();
    Q_INVOKABLE void openSavedPage(qint64 savedPageId);
    Q_INVOKABLE void removeSavedPage(qint64 savedPageId);
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void increaseTextSize();
    Q_INVOKABLE void decreaseTextSize();
    // From the empty contents: the download screen.
    Q_INVOKABLE void openDownload();

signals:
    void changed();
    void searchChanged();
    void textSizeChanged();

private:
    struct State;
    std::unique_ptr<State> d;
};
