#pragma once

// The about window: the program's name, its version and build number, and the
// licences of the libraries it uses (read-only). Ctrl+W closes it.

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QTextBrowser;

class PMAboutWindowController {
public:
    // The version and build number come from the build unless given.
    explicit PMAboutWindowController(const QString &shortVersion = shortVersionString(),
                                     const QString &buildVersion = buildVersionString());
    QWidget *window() const { return window_.get(); }
    // Shows the window inside the screen: centred the first time, and pulled back
    // in when it was left partly outside.
    void showWindow();

    QLabel *versionLabel() const { return versionLabel_; }
    QTextBrowser *licensesTextView() const { return licensesTextView_; }

    static QString shortVersionString();
    static QString buildVersionString();
    // The licences text (HTML), from the resource "Licenses".
    static QString licensesText();
    // Where a window of `size` with `frame` around it goes inside `area`: at
    // `previous` when that is given and the whole frame fits there, else the
    // nearest place that fits (centred when there is none); a window larger than
    // the area is made smaller. Answers the geometry without the frame.
    static QRect placeInside(const QRect &area, QSize size, const QMargins &frame,
                             const std::optional<QPoint> &previous);

private:
    std::unique_ptr<QWidget> window_;
    QLabel *versionLabel_ = nullptr;
    QTextBrowser *licensesTextView_ = nullptr;
    bool shown_ = false;
};
