// Placeholder until the sanitiser lands.
#include "ReaderHtml.h"

QString ReaderHtml::forDisplay(QStringView) { return {}; }
