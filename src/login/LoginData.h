#pragma once

#include <QObject>

class AppContext;

class LoginData : public QObject {
    Q_OBJECT

public:
    explicit LoginData(AppContext &context);

signals:
    void changed();

private:
    AppContext &m_context;
};
