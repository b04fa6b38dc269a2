#pragma once

#include <QObject>

class AppContext;

class UserProvider : public QObject {
    Q_OBJECT

public:
    explicit UserProvider(AppContext &context);

signals:
    void changed();

private:
    AppContext &m_context;
};
