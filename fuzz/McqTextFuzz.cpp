// The combined MCQ text an administrator edits: read into its five parts, written again from them
// (which must read back as the same parts), and turned into the correction's body.

#include "FuzzSupport.h"

#include "mcq/McqReviewPage.h"
#include "net/HttpHelpers.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = McqReviewPage::_parseCombinedMcq(text);
    if (!parsed) return 0;

    const QVariantMap row{{QStringLiteral("idonserver"), qint64(12)},
                          {QStringLiteral("lessonquestion"), parsed->question},
                          {QStringLiteral("optiontexta"), parsed->a},
                          {QStringLiteral("optiontextb"), parsed->b},
                          {QStringLiteral("optiontextc"), parsed->c},
                          {QStringLiteral("optiontextd"), parsed->d},
                          {QStringLiteral("correctanswer"), QStringLiteral("b")}};
    if (McqReviewPage::_parseCombinedMcq(McqReviewPage::combinedMcqText(row)) != parsed) {
        std::fprintf(stderr, "mcq_text: the written text reads back as other parts\n");
        std::abort();
    }
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 30), QTimeZone::utc());
    (void)http::orderedObject(McqReviewPage::correctionBody(row, *parsed, now));
    return 0;
}
