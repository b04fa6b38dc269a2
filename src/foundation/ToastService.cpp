/*
 * Shows one message at a time: show() replaces the text and kind, appends the message to history
 * and restarts a one-shot timer whose timeout calls hide().
 */
#include "ToastService.h"

ToastService::ToastService() {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToastService::hide);
}

void ToastService::show(const QString &message, const QString &kind, int durationMs) {
    m_message = message;
    m_kind = kind;
    m_visible = true;
    m_history << message;
    m_timer.start(durationMs);
    emit changed();
}

void ToastService::hide() {
    if (!m_visible) return;
    m_visible = false;
    m_timer.stop();
    emit changed();
}
