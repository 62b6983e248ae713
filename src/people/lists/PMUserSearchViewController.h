#pragma once

// The users found by a keyword, with a toolbar button that saves or unsaves
// the search ("@" and the keyword). The keyword is not archived, so a saved
// column drops the screen.

#include "PMUserStreamViewController.h"
#include "TextUtils.h"

class PMUserSearchViewController : public PMUserStreamViewController {
public:
    QString className() const override { return QStringLiteral("PMUserSearchViewController"); }
    QString title() const override { return foundation::boundedLine(keyword_); }
    const QString &keyword() const { return keyword_; }
    void setKeyword(const QString &keyword) { keyword_ = keyword; }
    bool showsToolbar() const override { return true; }

    void viewDidLoad() override;
    bool searchSaved() const;
    void toggleSaveSearch();
    void updateBarButtonItem();

    std::shared_ptr<toolkit::ViewController> copy() const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    std::shared_ptr<PliroUserList> makeUserList() override;

private:
    QString keyword_;
};
