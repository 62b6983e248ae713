#pragma once

// The top-level QWidget of a toolkit Window: tells the window of activation,
// full-screen and close changes, and paints the window's background hook.

#include <QWidget>

#include <memory>

namespace toolkit {

class Window;

class WindowWidget : public QWidget {
    Q_OBJECT
public:
    explicit WindowWidget(std::weak_ptr<Window> window, QWidget *parent = nullptr,
                          Qt::WindowFlags flags = {});

    // True while the widget handles an event (the window it shows outlives it).
    bool isHandlingEvent() const { return handlingDepth_ > 0; }

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    std::weak_ptr<Window> window_;
    int handlingDepth_ = 0;
};

} // namespace toolkit
