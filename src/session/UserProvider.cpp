#include "UserProvider.h"

UserProvider::UserProvider(AppContext &context) : m_context(context) {}
