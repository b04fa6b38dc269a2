// Placeholder until the scanner lands.
#include "HtmlText.h"

PageText lessonPageText(QStringView html) { return PageText{QString(), html.toString()}; }
