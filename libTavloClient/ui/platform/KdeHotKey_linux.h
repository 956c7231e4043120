#pragma once

#include "ui/platform/GlobalHotKeyBackend.h"

#include <QObject>
#include <QStringList>

// The cast hot key through KDE Plasma's global shortcut service
// (org.kde.kglobalaccel), where its desktop portal lacks GlobalShortcuts.
class KdeHotKey : public QObject, public GlobalHotKeyBackend {
    Q_OBJECT
public:
    static constexpr const char* Component = "tavlo-client";
    static constexpr const char* Action = "cast";

    explicit KdeHotKey(std::function<void()> onActivated);

    // Whether the session bus has (or can start) the service.
    static bool offered();

    Method method() const override { return Method::KdeGlobalAccel; }
    bool isAvailable() const override { return true; }
    bool registerKey(Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void unregisterKey() override;

private slots:
    void onPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    QStringList actionId() const;

    std::function<void()> onActivated_;
    bool armed_ = false;
    bool connected_ = false;
};
