#pragma once

// What a toolbar button shows and does: plain values that the toolbar turns
// into a PUIToolbarButton at each rebuild. The target is not owned.

#include "Control.h"
#include "Image.h"
#include "Object.h"
#include "View.h"

#include <QString>

#include <functional>
#include <memory>

class PUIBarButtonItem : public foundation::Object {
public:
    // Sent to the target (while it lives) when the button is clicked.
    using Action = std::function<void(foundation::Object &target, toolkit::Control &sender)>;

    PUIBarButtonItem() = default;
    PUIBarButtonItem(const QString &title, std::weak_ptr<foundation::Object> target, Action action);
    PUIBarButtonItem(toolkit::ImageRef image, std::weak_ptr<foundation::Object> target, Action action);
    explicit PUIBarButtonItem(std::shared_ptr<toolkit::View> customView);

    // Stored only: the toolbar sizes its buttons itself.
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    // Stored only: the toolbar does not show it.
    std::shared_ptr<toolkit::View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<toolkit::View> v) { customView_ = std::move(v); }
    QString title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; }
    // Wins over the title when set.
    toolkit::ImageRef image() const { return image_; }
    void setImage(toolkit::ImageRef i) { image_ = std::move(i); }
    std::shared_ptr<foundation::Object> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<foundation::Object> t) { target_ = std::move(t); }
    // Empty for none.
    const Action &action() const { return action_; }
    void setAction(Action a) { action_ = std::move(a); }

private:
    double width_ = 0;
    std::shared_ptr<toolkit::View> customView_;
    QString title_;
    toolkit::ImageRef image_;
    std::weak_ptr<foundation::Object> target_;
    Action action_;
};
