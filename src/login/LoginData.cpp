#include "LoginData.h"

LoginData::LoginData(AppContext &context) : m_context(context) {}
