#pragma once

// A pop-up window anchored to a rectangle of a view, with an arrow pointing at
// it. A click outside it or Escape closes it (Qt's pop-up behaviour); the close
// handler then runs once.

#include "Geometry.h"
#include "Object.h"
#include "View.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace toolkit {

class HostView;

class Popover : public foundation::Object {
public:
    // The edge of the anchor rectangle the popover appears at (y up: MinY is below it).
    enum class Edge { MinX, MinY, MaxX, MaxY };
    static constexpr double kArrowLength = 10;
    static constexpr double kArrowWidth = 20;
    static constexpr double kCornerRadius = 6;

    Popover();
    ~Popover() override;

    std::shared_ptr<View> contentView() const;
    void setContentView(const std::shared_ptr<View> &view);
    foundation::Size contentSize() const { return contentSize_; }
    void setContentSize(foundation::Size size);

    // `rect` in `view`'s bounds coordinates.
    void showRelativeToRect(const foundation::Rect &rect, View &view, Edge preferredEdge);
    void close();
    bool isShown() const;
    Edge arrowEdge() const { return edge_; }
    void setDidClose(std::function<void()> f) { didClose_ = std::move(f); }

    // The pop-up window and the host of the content (tests and drawing).
    QWidget *widget() const;
    HostView *hostView() const;

private:
    class Widget;
    friend class Widget;
    void widgetClosed();

    std::unique_ptr<Widget> widget_;
    QPointer<HostView> host_;
    foundation::Size contentSize_{200, 100};
    Edge edge_ = Edge::MinY;
    std::function<void()> didClose_;
    bool shown_ = false;
};

} // namespace toolkit
