// Placeholder until the reader's controller lands.
#include "ReaderPage.h"

#include "foundation/AppContext.h"
#include "foundation/Navigator.h"

struct ReaderPage::State {};

ReaderPage::ReaderPage(AppContext &context, QString) : Page(context), d(std::make_unique<State>()) {}
ReaderPage::~ReaderPage() = default;
bool ReaderPage::afrikaans() const { return true; }
QVariantMap ReaderPage::texts() const { return {}; }
QString ReaderPage::mode() const { return QStringLiteral("contents"); }
bool ReaderPage::hasLessons() const { return false; }
QStringList ReaderPage::subjects() const { return {}; }
int ReaderPage::subjectIndex() const { return -1; }
QVariantList ReaderPage::contentsRows() const { return {}; }
QVariantList ReaderPage::savedPages() const { return {}; }
QString ReaderPage::searchText() const { return {}; }
QVariantList ReaderPage::searchResults() const { return {}; }
qint64 ReaderPage::currentId() const { return 0; }
QString ReaderPage::currentTitle() const { return {}; }
QString ReaderPage::currentDetail() const { return {}; }
QString ReaderPage::currentHtml() const { return {}; }
bool ReaderPage::hasPrevious() const { return false; }
bool ReaderPage::hasNext() const { return false; }
bool ReaderPage::currentSaved() const { return false; }
int ReaderPage::textSize() const { return kDefaultTextSize; }
void ReaderPage::selectSubject(int) {}
void ReaderPage::openPart(qint64) {}
void ReaderPage::openNext() {}
void ReaderPage::openPrevious() {}
void ReaderPage::showContents() {}
void ReaderPage::goBack() { context().navigator().pop(); }
void ReaderPage::saveCurrentPage() {}
void ReaderPage::openSavedPage(qint64) {}
void ReaderPage::removeSavedPage(qint64) {}
void ReaderPage::search(const QString &) {}
void ReaderPage::increaseTextSize() {}
void ReaderPage::decreaseTextSize() {}
void ReaderPage::openDownload() {}
