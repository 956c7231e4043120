#pragma once

#include "ui/platform/GlobalHotKeyBackend.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

// The cast hot key through the desktop portal's GlobalShortcuts: one session
// with the shortcut "cast", bound with the preferred key; the desktop may ask
// the user and may choose another key. Activated signals reach every client
// of the portal: only those of our own session count.
class PortalHotKey : public QObject, public GlobalHotKeyBackend {
    Q_OBJECT
public:
    static constexpr const char* ShortcutId = "cast";

    explicit PortalHotKey(std::function<void()> onActivated);
    ~PortalHotKey() override;

    // Whether the session bus's desktop portal offers GlobalShortcuts.
    static bool offered();
    // "CTRL+ALT+F11": a key in the form the shortcuts portal asks for.
    static QString triggerText(Qt::Key key, Qt::KeyboardModifiers modifiers);

    Method method() const override { return Method::DesktopPortal; }
    bool isAvailable() const override { return true; }
    bool registerKey(Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void unregisterKey() override;

    // The session's handle once the portal made it (empty before).
    QString sessionHandle() const { return session_; }

private slots:
    void onCreated(uint response, const QVariantMap& results);
    void onBound(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    // A request path to wait on: its Response is connected before the call.
    QString expectResponse(const char* slot);
    void createSession();
    void bind();
    void send(const QDBusMessage& call);
    QVariant shortcutList() const;

    std::function<void()> onActivated_;
    QString session_;
    QString trigger_;
    bool armed_ = false;
    bool creating_ = false;
    int requests_ = 0;
};
