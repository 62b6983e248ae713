#pragma once

// The base of every list screen shown in a column: from top to bottom an
// optional 36 pt column toolbar, a 35 pt find bar that slides out from under it
// on Command-F, and a KQPullToRefreshTableView filling the rest, with thin fades
// at the table's top and bottom edges. It supplies the layout, live filtering
// in find mode, archiving of the toolbar choice, copying with the scroll
// position, and hooks for subclasses; it shows no rows itself.
//
// Subclasses that override a hook with behaviour call the base's version first.

#include "Geometry.h"
#include "KQPullDownViewDelegate.h"
#include "KQPullToRefreshTableView.h"
#include "PUIToolbarDelegate.h"
#include "PUIViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "TextField.h"
#include "TextFieldDelegate.h"

#include <memory>

class PUIToolbarView;

class PMSearchableTableViewController : public PUIViewController,
                                        public PUIToolbarDelegate,
                                        public KQPullDownViewDelegate,
                                        public toolkit::TableViewDelegate,
                                        public toolkit::TableViewDataSource,
                                        public toolkit::TextFieldDelegate {
public:
    static constexpr double kToolbarHeight = 36;
    static constexpr double kFindViewHeight = 35;
    static constexpr double kFindAnimationDuration = 0.3;

    PMSearchableTableViewController() = default;
    // Copies carry the scroll position, the toolbar choice and supportsSearching.
    PMSearchableTableViewController(const PMSearchableTableViewController &other);
    ~PMSearchableTableViewController() override;

    QString className() const override { return QStringLiteral("PMSearchableTableViewController"); }

    std::shared_ptr<KQPullToRefreshTableView> tableView() const { return tableView_; }
    std::shared_ptr<toolkit::View> findView() const { return findView_; }
    std::shared_ptr<PUIToolbarView> toolbar() const { return toolbar_; }
    std::shared_ptr<toolkit::TextField> textField() const { return textField_; }
    std::shared_ptr<toolkit::View> topFadeView() const { return topFadeView_; }
    std::shared_ptr<toolkit::View> bottomFadeView() const { return bottomFadeView_; }

    // --- Hooks, in the order subclasses meet them
    void viewDidLoad() override;
    virtual bool appliesInitialContentOffsetWhenViewDidLoad() const { return true; }
    void viewWillAppear(bool animated) override;
    // tableViewClass: the table to make (a KQPullToRefreshTableView by default).
    virtual std::shared_ptr<KQPullToRefreshTableView> makeTableView(const foundation::Rect &frame,
                                                                    int style) const;
    virtual int tableViewStyle() const { return 1; }
    virtual bool canPullToRefresh() const { return true; }
    // Not directly inside a column: false; else true for a column that needs a
    // toolbar, otherwise the stored wish.
    virtual bool showsToolbar() const;
    void setShowsToolbar(bool shows) { showsToolbar_ = shows; }
    virtual double toolbarViewHeight() const { return showsToolbar() ? kToolbarHeight : 0; }
    virtual double findViewHeight() const { return kFindViewHeight; }
    // The bounds lowered by the toolbar, and by the find bar while it shows.
    virtual foundation::Rect tableViewFrame() const;
    bool bleedsToTopOfWindow() const;
    virtual bool bleedsToBottomOfWindow() const;
    virtual void filterItemsWithQuery(const QString &query) {}
    // Sent once each time find mode ends (the query became empty), before the reload.
    virtual void didExitFindMode() {}
    virtual void didHitReturnButtonInFindMode() {}
    bool performKeyAction(const toolkit::Event &e) override;
    // The screen hands the role on to its table, which takes the list keys.
    bool becomeFirstResponder() override;
    bool textFieldShouldTabToNext(toolkit::TextField &field) override { return true; }
    void pullToRefreshViewShouldRefresh(KQPullDownView &view) override {}
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override {
        return 0;
    }
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override { return 0; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override {
        return nullptr;
    }
    virtual bool supportsSearching() const { return supportsSearching_; }
    void setSupportsSearching(bool s) { supportsSearching_ = s; }

    foundation::Point initialContentOffset() const { return initialContentOffset_; }
    void setInitialContentOffset(foundation::Point p) { initialContentOffset_ = p; }
    bool isReloading() const { return flags.isReloading; }
    void setIsReloading(bool r) { flags.isReloading = r; }
    bool findMode() const { return flags.findMode; }
    bool findViewVisible() const { return flags.findViewVisible; }

    void setupToolBar();
    void startFind();
    void endFind();

    // Toolbar delegate
    void toolbarViewDidPressBackButton(PUIToolbarView &toolbar, toolkit::Control &button) override;
    foundation::EdgeInsets contentInsetsForToolbarView(PUIToolbarView &toolbar) override;

    // Find field
    bool textFieldShouldClear(toolkit::TextField &field) override;
    bool textFieldShouldReturn(toolkit::TextField &field) override;
    void textViewDidChange(toolkit::TextField &field) override;

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    // Read and written by subclasses; the base sets findMode and findViewVisible.
    struct Flags {
        bool isLoadingNewer : 1 = false;
        bool isLoadingOlder : 1 = false;
        bool isReloading : 1 = false;
        bool firstLoadWasDone : 1 = false;
        bool findMode : 1 = false;
        bool findViewVisible : 1 = false;
    } flags;

    std::shared_ptr<PMSearchableTableViewController> sharedSelf();

private:
    std::shared_ptr<KQPullToRefreshTableView> tableView_;
    std::shared_ptr<toolkit::View> findView_;
    std::shared_ptr<PUIToolbarView> toolbar_;
    std::shared_ptr<toolkit::TextField> textField_;
    std::shared_ptr<toolkit::View> topFadeView_;
    std::shared_ptr<toolkit::View> bottomFadeView_;
    bool showsToolbar_ = false;
    bool supportsSearching_ = false;
    foundation::Point initialContentOffset_;
};
