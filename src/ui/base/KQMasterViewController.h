#pragma once

// A screen that shows other screens: it hands its appearance calls and relayout
// on to the screens it reports as visible, and never takes or gives up the
// first responder itself (the column does that explicitly).

#include "PUIViewController.h"

#include <memory>
#include <vector>

class KQMasterViewController : public PUIViewController {
public:
    QString className() const override { return QStringLiteral("KQMasterViewController"); }

    // Set by the first viewDidAppear, never cleared.
    bool viewDidAlreadyAppear() const { return viewDidAlreadyAppear_; }
    // The shown child screens; none here.
    virtual std::vector<std::shared_ptr<PUIViewController>> visibleViewControllers() const { return {}; }

    void viewDidLoad() override {}
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override {}
    void relayout() override;

private:
    bool viewDidAlreadyAppear_ = false;
};
