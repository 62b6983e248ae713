#pragma once

// The about window; its version line and licences come later.

#include <QWidget>

#include <memory>

class PMAboutWindowController {
public:
    PMAboutWindowController();
    QWidget *window() const { return window_.get(); }
    void showWindow();

private:
    std::unique_ptr<QWidget> window_;
};
