#pragma once

#include "PortalInput.h"
#include "ScreenSource.h"

#include <QVariantMap>

#include <memory>

class GlimmerLog;

// The screen of a Wayland desktop through the desktop portal: a ScreenCast
// session (a RemoteDesktop one with the screen cast in it where input goes
// through the portal too), one monitor with the pointer drawn in, then the
// PipeWire stream read by pipewiresrc. The portal's restore token is kept,
// so a later cast need not ask again where the desktop allows that.
class PortalScreenSource : public ScreenSource {
    Q_OBJECT
public:
    PortalScreenSource(const Request& request, GlimmerLog& log);
    ~PortalScreenSource() override;

    void open() override;
    QSize size() const override { return size_; }
    QString captureDescription(int fps) const override;
    QString describe() const override;
    PortalInput* portalInput() override { return input_.get(); }

private slots:
    void onCreated(uint response, const QVariantMap& results);
    void onDevicesSelected(uint response, const QVariantMap& results);
    void onSourcesSelected(uint response, const QVariantMap& results);
    void onStarted(uint response, const QVariantMap& results);

private:
    QString expectResponse(const char* slot);
    void call(const QString& interface, const QString& method, const QList<QVariant>& arguments);
    void selectSources();
    void fail(const QString& reason);
    QString portalInterface() const;
    bool remoteDesktopOffered() const;

    Request request_;
    GlimmerLog& log_;
    QString session_;
    unsigned node_ = 0;
    QSize size_;
    int fd_ = -1;
    std::unique_ptr<PortalInput> input_;
    int requests_ = 0;
    bool done_ = false;
};
