#pragma once

// The statuses of one topic, with a button that saves or forgets the topic
// among the account's saved searches.

#include "KQStatusStreamViewController.h"

class PliroTrendStatusesStream;

class KQTrendStatusStreamViewController : public KQStatusStreamViewController {
public:
    KQTrendStatusStreamViewController() = default;
    KQTrendStatusStreamViewController(const KQTrendStatusStreamViewController &other) = default;

    QString className() const override { return QStringLiteral("KQTrendStatusStreamViewController"); }
    // "#topic#"; without a topic the creator's title, else "Topic".
    QString title() const override;
    QString unreadBarHintFormat() const override;
    std::shared_ptr<PliroTrendStatusesStream> trendStream() const;

    void viewDidLoad() override;
    // Its title, back arrow and save button show in every column, the first one too.
    bool showsToolbar() const override { return true; }
    // The topic's search key is among the account's saved searches.
    bool searchSaved() const;
    // The key saved for this screen; empty without a stream.
    QString searchKey() const;
    void toggleSaveSearch();
    // The toolbar's right button, titled by searchSaved.
    void updateSaveButton();

    std::shared_ptr<toolkit::ViewController> copy() const override;
};
