#pragma once

#include <QObject>

class AppContext;

class EventManagerProvider : public QObject {
    Q_OBJECT

public:
    explicit EventManagerProvider(AppContext &context);

signals:
    void changed();

private:
    AppContext &m_context;
};
