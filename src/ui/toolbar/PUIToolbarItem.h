#pragma once

// What a screen shows in its column toolbar: a title or title view, whether
// the back arrow shows, and a left and a right button. Screens change the
// item, never the toolbar's subviews: while a toolbar shows the item, the item
// observes its own properties and asks that toolbar to rebuild.

#include "Object.h"
#include "Observable.h"
#include "PUIBarButtonItem.h"
#include "View.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class PUIToolbarView;

class PUIToolbarItem : public foundation::Object, public foundation::Observable {
public:
    PUIToolbarItem() = default;
    explicit PUIToolbarItem(const QString &title);

    // The keys whose change makes the toolbar rebuild.
    static const QSet<QString> &_keyPathsTriggeringUIUpdates();

    QString title() const { return title_; }
    void setTitle(const QString &title);
    // Kept and observed, not shown.
    QString prompt() const { return prompt_; }
    void setPrompt(const QString &prompt);
    // Shown in place of the title when set.
    std::shared_ptr<toolkit::View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<toolkit::View> view);
    // The stored item, else a new button titled with the title (or "Back"),
    // without target or action; that one is not kept.
    std::shared_ptr<PUIBarButtonItem> backBarButtonItem() const;
    void setBackBarButtonItem(std::shared_ptr<PUIBarButtonItem> item);
    // Shown only while the back button is hidden.
    std::shared_ptr<PUIBarButtonItem> leftBarButtonItem() const { return left_; }
    // Announced only for another item; the animated flag has no effect.
    void setLeftBarButtonItem(std::shared_ptr<PUIBarButtonItem> item, bool animated = false);
    std::shared_ptr<PUIBarButtonItem> rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<PUIBarButtonItem> item, bool animated = false);
    bool hidesBackButton() const { return hidesBackButton_; }
    // Always announced, also when unchanged.
    void setHidesBackButton(bool hides, bool animated = false);

    // Attaches to a toolbar (null detaches); only the toolbar calls it. The same
    // toolbar again does nothing.
    void _setToolbar(const std::shared_ptr<PUIToolbarView> &toolbar);
    std::shared_ptr<PUIToolbarView> _toolbar() const { return toolbar_.lock(); }

    QVariant valueForKey(const QString &key) const override;

private:
    std::weak_ptr<PUIToolbarView> toolbar_;
    bool attached_ = false;
    bool hidesBackButton_ = false;
    QString title_;
    QString prompt_;
    std::shared_ptr<PUIBarButtonItem> back_, left_, right_;
    std::shared_ptr<toolkit::View> titleView_;
    // The observations that connect the item to its toolbar, one per key.
    std::vector<foundation::ObservationToken> observations_;
};
