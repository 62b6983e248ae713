#pragma once

// The desktop's opener of web pages: xdg-open, which hands the page to the
// desktop's preferred browser and otherwise to the default one ($BROWSER, the
// system's browser). A page counts as not opened when the opener cannot be
// started or ends with a failure, as it does where no browser is installed.

#include "PMBrowserOpener.h"

#include <QString>

class PMDesktopBrowserOpener : public PMBrowserOpener {
public:
    explicit PMDesktopBrowserOpener(QString program = QStringLiteral("xdg-open"));
    void openURL(const QUrl &url, std::function<void(bool opened)> done) override;

private:
    QString program_;
};
