#include "ui/SettingDialog.h"

#include "ui/DesktopBackends.h"
#include "ui_SettingDialog.h"
#include "utils/Config.h"

#include <QFileDialog>
#include <QMessageBox>

SettingDialog::SettingDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::SettingDialog>())
    , config_(Config::instance()) {
    ui_->setupUi(this);
    const auto unique = Qt::UniqueConnection;
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject, unique);
    connect(ui_->btnOk, &QPushButton::clicked, this, &SettingDialog::accept, unique);
    connect(ui_->btnBrowse, &QPushButton::clicked, this, &SettingDialog::onSetDownloadPath, unique);
    connect(ui_->buttonResetCastShortcut, &QPushButton::clicked, this,
            &SettingDialog::onResetCastShortcut, unique);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

SettingDialog::~SettingDialog() = default;

void SettingDialog::showEvent(QShowEvent* event) {
    ui_->ClientName->setText(config_->value(Config::ClientName).toString());
    ui_->downloadPath->setText(config_->value(Config::DownloadPath).toString());
    ui_->checkBoxConfirmCast->setChecked(config_->value(Config::ConfirmCast).toBool());
    ui_->checkBoxStartUp->setChecked(config_->value(Config::StartUp).toBool());
    onResetCastShortcut();
    config_->setCastShortcutEnabled(false);
    QDialog::showEvent(event);
}

void SettingDialog::hideEvent(QHideEvent* event) {
    config_->setCastShortcutEnabled(true);
    QDialog::hideEvent(event);
}

void SettingDialog::setHotKeyMethod(GlobalHotKeyBackend::Method method) {
    using Method = GlobalHotKeyBackend::Method;
    const bool ownKey = method != Method::Command;
    ui_->lineEditCastShortcut->setEnabled(ownKey);
    ui_->buttonResetCastShortcut->setEnabled(ownKey);
    ui_->hintCastShortcut->setWordWrap(true);
    ui_->hintCastShortcut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    switch (method) {
    case Method::DesktopPortal:
        ui_->hintCastShortcut->setText(
            tr("在输入框中按下新的快捷键. 这个键通过桌面门户注册, 桌面可能会询问你或另选一个键."));
        break;
    case Method::KdeGlobalAccel:
        ui_->hintCastShortcut->setText(
            tr("在输入框中按下新的快捷键. 这个键在KDE的全局快捷键里注册, 也可以在系统设置里更改."));
        break;
    case Method::Command:
        ui_->hintCastShortcut->setText(
            tr("这个桌面不给程序全局快捷键. 请在桌面的键盘设置里把下面的命令绑定到一个键:\n%1")
                .arg(DesktopBackends::castCommand()));
        break;
    default:
        ui_->hintCastShortcut->setText(tr("在输入框中按下新的快捷键."));
        break;
    }
}

QString SettingDialog::hotKeyHint() const {
    return ui_->hintCastShortcut->text();
}

void SettingDialog::onSetDownloadPath() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("请选择文件夹"), config_->value(Config::DownloadPath).toString());
    if (!folder.isEmpty())
        ui_->downloadPath->setText(folder);
}

void SettingDialog::onResetCastShortcut() {
    ui_->lineEditCastShortcut->setText(config_->value(Config::CastShortcut).toString());
}

void SettingDialog::refuse(const QString& text) {
    QMessageBox::warning(this, tr("错误"), text, QMessageBox::Ok);
}

void SettingDialog::accept() {
    const QString name = ui_->ClientName->text();
    const QString path = ui_->downloadPath->text();
    if (name.isEmpty())
        return refuse(tr("客户端名字不能为空！"));
    if (path.isEmpty())
        return refuse(tr("下载路径不能为空！"));
    if (!config_->setValue(Config::ClientName, name))
        return refuse(tr("设置用户名错误"));
    if (!config_->setValue(Config::DownloadPath, path))
        return refuse(tr("设置下载地址错误"));
    if (!config_->setValue(Config::CastShortcut, ui_->lineEditCastShortcut->text()))
        return refuse(tr("设置投射快捷键错误"));
    config_->setValue(Config::ConfirmCast, ui_->checkBoxConfirmCast->isChecked());
    config_->setValue(Config::StartUp, ui_->checkBoxStartUp->isChecked());
    QDialog::accept();
}
