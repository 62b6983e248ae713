#pragma once

// The base screen controller: makes a PUIView at its initial bounds, takes the
// window's first responder once shown and gives it up when going, inherits its
// column identifier from its parent, archives and copies its title, adds the
// two column-edge shadows, carries a relayout flag, and reaches its column
// through PUIColumnContainer.

#include "PUIColumnContainer.h"
#include "ViewController.h"

#include <QString>

#include <memory>

class PUIViewController : public toolkit::ViewController {
public:
    static constexpr int64_t kLeftShadowTag = 4365;
    static constexpr int64_t kRightShadowTag = 4366;

    PUIViewController() = default;
    PUIViewController(const PUIViewController &other) = default;

    QString className() const override { return QStringLiteral("PUIViewController"); }

    virtual QString title() const { return title_; }
    void setTitle(const QString &title) { title_ = title; }
    foundation::Rect initialBounds() const { return initialBounds_; }
    void setInitialBounds(const foundation::Rect &bounds) { initialBounds_ = bounds; }
    virtual QString columnIdentifier() const { return columnIdentifier_; }
    void setColumnIdentifier(const QString &identifier) { columnIdentifier_ = identifier; }

    // A PUIView at the initial bounds (100 × 100 at the origin when they are empty),
    // its layer anchored at the middle of its left edge.
    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // A PUIViewController parent hands down its column identifier (a null one too).
    void setParentViewController(const std::shared_ptr<toolkit::ViewController> &parent) override;
    bool acceptsFirstResponder() const override { return true; }

    bool needsRelayout() const { return needsRelayout_; }
    void setNeedsRelayout() { needsRelayout_ = true; }
    void relayoutIfNeeded();
    // Screens override it; empty here.
    virtual void relayout() {}

    // Shadow views glued outside the left and right edges of the view.
    void appendBoxShadow();
    void removeBoxShadow();
    bool boxShadowAppended();

    // The nearest column among the parents (this controller is not tested).
    virtual std::shared_ptr<PUIColumnContainer> columnViewController() const;
    void popBack();
    bool isRootViewController() const;
    bool isTopViewController() const;

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString title_;
    foundation::Rect initialBounds_;
    QString columnIdentifier_;
    bool needsRelayout_ = false;
};
