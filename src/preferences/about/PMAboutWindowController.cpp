#include "PMAboutWindowController.h"

#include "LocalizedStrings.h"

#include <QAction>
#include <QFile>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#ifndef PLIRO_VERSION
#define PLIRO_VERSION "0"
#endif
#ifndef PLIRO_BUILD_NUMBER
#define PLIRO_BUILD_NUMBER "0"
#endif

QString PMAboutWindowController::shortVersionString() {
    return QStringLiteral(PLIRO_VERSION);
}

QString PMAboutWindowController::buildVersionString() {
    return QStringLiteral(PLIRO_BUILD_NUMBER);
}

QString PMAboutWindowController::licensesText() {
    QFile file(QStringLiteral(":/about/Licenses.html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

PMAboutWindowController::PMAboutWindowController(const QString &shortVersion, const QString &buildVersion)
    : window_(std::make_unique<QWidget>()) {
    window_->setObjectName(QStringLiteral("PMAboutWindowController"));
    window_->setWindowTitle(foundation::localized("About Pliro"));
    auto *layout = new QVBoxLayout(window_.get());
    auto *name = new QLabel(QStringLiteral("Pliro"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    versionLabel_ = new QLabel;
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->setTextFormat(Qt::PlainText);
    versionLabel_->setAlignment(Qt::AlignHCenter);
    // "%@ (%@)" filled in order.
    QString text = foundation::localized("%@ (%@)");
    const int first = int(text.indexOf(QStringLiteral("%@")));
    if (first >= 0) text.replace(first, 2, shortVersion);
    const int second = int(text.indexOf(QStringLiteral("%@"), first + int(shortVersion.size())));
    if (second >= 0) text.replace(second, 2, buildVersion);
    versionLabel_->setText(text);
    layout->addWidget(versionLabel_);
    licensesTextView_ = new QTextBrowser;
    licensesTextView_->setObjectName(QStringLiteral("licensesTextView"));
    licensesTextView_->setReadOnly(true);
    licensesTextView_->setOpenLinks(false);
    licensesTextView_->setHtml(licensesText());
    layout->addWidget(licensesTextView_, 1);
    window_->resize(420, 380);
    auto *close = new QAction(window_.get());
    close->setObjectName(QStringLiteral("performClose"));
    close->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W));
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window_.get(), [w = window_.get()] { w->close(); });
    window_->addAction(close);
}

void PMAboutWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}
