#include "EventManagerProvider.h"

EventManagerProvider::EventManagerProvider(AppContext &context) : m_context(context) {}
