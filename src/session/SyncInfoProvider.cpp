#include "SyncInfoProvider.h"

SyncInfoProvider::SyncInfoProvider(AppContext &context) : m_context(context) {}
