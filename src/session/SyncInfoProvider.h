#pragma once

#include <QObject>

class AppContext;

class SyncInfoProvider : public QObject {
    Q_OBJECT

public:
    explicit SyncInfoProvider(AppContext &context);

signals:
    void changed();

private:
    AppContext &m_context;
};
