#pragma once

// The about window: the program's name, its version and build number, and the
// licences of the libraries it uses (read-only). Ctrl+W closes it.

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QTextBrowser;

class PMAboutWindowController {
public:
    // The version and build number come from the build unless given.
    explicit PMAboutWindowController(const QString &shortVersion = shortVersionString(),
                                     const QString &buildVersion = buildVersionString());
    QWidget *window() const { return window_.get(); }
    void showWindow();

    QLabel *versionLabel() const { return versionLabel_; }
    QTextBrowser *licensesTextView() const { return licensesTextView_; }

    static QString shortVersionString();
    static QString buildVersionString();
    // The licences text (HTML), from the resource "Licenses".
    static QString licensesText();

private:
    std::unique_ptr<QWidget> window_;
    QLabel *versionLabel_ = nullptr;
    QTextBrowser *licensesTextView_ = nullptr;
};
