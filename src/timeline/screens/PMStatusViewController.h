#pragma once

// One status with its comments, reposts or likes: the status itself as a
// highlighted row in section 0, the chosen segment's rows below it. The third
// segment (likes) shows only while the account holds the privileged
// authorization. Without a status the screen shows the stream it was given.

#include "PMSegmentedStatusStreamViewController.h"

class PliroLikesStream;
class PliroRepliesStream;
class PliroRepostsStream;
class PliroStatus;

class PMStatusViewController : public PMSegmentedStatusStreamViewController {
public:
    static constexpr qint64 kBaseStatusSection = 0;

    PMStatusViewController();
    PMStatusViewController(const PMStatusViewController &other);

    QString className() const override { return QStringLiteral("PMStatusViewController"); }

    const std::shared_ptr<PliroStatus> &status() const { return status_; }
    void setStatus(const std::shared_ptr<PliroStatus> &status) { status_ = status; }
    // Made from the account on first use, then kept.
    std::shared_ptr<PliroRepliesStream> repliesStream();
    std::shared_ptr<PliroRepostsStream> repostsStream();
    std::shared_ptr<PliroLikesStream> likesStream();

    virtual bool showsBaseStatusSection() const { return true; }
    // The table's data rows start at this section.
    qint64 firstDataSection() const { return showsBaseStatusSection() ? 1 : 0; }
    // The list's rows and loading row follow the status's own section.
    qint64 dataSection() const override { return firstDataSection(); }

    int tableViewStyle() const override { return 0; }
    QString unreadBarHintFormat() const override;
    std::shared_ptr<PliroStream> statusStreamForSegmentAtIndex(int64_t index) override;
    int64_t numberOfSegments() const override;
    QString segmentTitle(int64_t row) const override;

    // An empty stream loads older rows too.
    void viewDidAppear(bool animated) override;

    // --- the table: section 0 holds the status, the list's sections follow
    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    using KQStatusStreamViewController::numberOfRowsInSection;
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    void willDisplayCell(toolkit::TableView &tableView, toolkit::TableViewCell &cell,
                         const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;
    // The screen's own status does not open itself again.
    bool canViewConversation(const PliroBaseStatus &status) const override;
    // The status's own row opens no preview.
    bool pinchPreviewControllerWillStartPreviewForCell(
        PUITableViewPinchPreviewController &controller,
        const std::shared_ptr<toolkit::TableViewCell> &cell) override;

    // The segment index is clamped to the copy's segments (the authorization may be gone).
    std::shared_ptr<toolkit::ViewController> copy() const override;
    // "status": a decoded value that is not a status drops the screen.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    bool isBaseStatusRow(const toolkit::IndexPath &indexPath) const;

    std::shared_ptr<PliroStatus> status_;
    std::shared_ptr<PliroRepliesStream> repliesStream_;
    std::shared_ptr<PliroRepostsStream> repostsStream_;
    std::shared_ptr<PliroLikesStream> likesStream_;
    std::weak_ptr<toolkit::TableViewCell> baseStatusCell_;
};
