#pragma once

// The header above a pull-to-refresh table's first row. It follows the table's
// content offset: pulled past 80 pt it arms (the arrow turns, the release
// picture shows); let go while armed it loads (spinner, the header held open by
// a 70 pt top inset) and asks its delegate to refresh; finishedLoading closes it.
//
// States: 0 idle, 1 armed, 2 loading.

#include "Observable.h"
#include "PUIView.h"
#include "ScrollView.h"
#include "Spinner.h"

#include <cmath>
#include <memory>

class KQPullDownViewDelegate;

class KQPullDownView : public PUIView {
public:
    static constexpr double kArmDistance = 80;
    static constexpr double kLoadingInset = 70;

    enum State : int32_t { Idle = 0, Armed = 1, Loading = 2 };

    // initWithScrollView: starts observing the table's content offset.
    static std::shared_ptr<KQPullDownView> create(const std::shared_ptr<toolkit::ScrollView> &scrollView);
    explicit KQPullDownView(const foundation::Rect &frame);
    ~KQPullDownView() override;

    // (0, content height, table width, table height): a table-sized area above the content.
    static foundation::Rect frameWithScrollView(const toolkit::ScrollView &scrollView);
    void updateFrame();

    int32_t state() const { return state_; }
    void setState(int32_t state);
    void showActivity(bool show, bool animated);
    // `finishing` has no effect.
    void setImageFlipped(bool flipped, bool finishing = false);
    void finishedLoading();
    void observeValueForKeyPath(const QString &keyPath, const QVariant &newValue);
    // Ends the observation of the table (the table calls it when it lets the view go).
    void stopObserving();

    std::shared_ptr<toolkit::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<KQPullDownViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KQPullDownViewDelegate> d) { delegate_ = std::move(d); }

    std::shared_ptr<toolkit::Layer> arrowImage() const { return arrowImage_; }
    std::shared_ptr<toolkit::Layer> refreshImage() const { return refreshImage_; }
    std::shared_ptr<toolkit::Spinner> activityView() const { return activityView_; }
    // The arrow's turn about the z axis, in radians (π while armed, 2π otherwise).
    double arrowAngle() const { return arrowAngle_; }
    // The angle on show (moving while the turn animates).
    double presentedArrowAngle() const { return presentedAngle_; }
    void presentArrowAngle(double radians);

    void layoutSubviews() override;

private:
    void setArrowAngle(double radians);
    void setInsetTop(double top);

    std::weak_ptr<toolkit::ScrollView> scrollView_;
    int32_t state_ = Idle;
    std::shared_ptr<toolkit::Layer> edge_;
    std::shared_ptr<toolkit::Layer> arrowImage_;
    std::shared_ptr<toolkit::Layer> refreshImage_;
    std::shared_ptr<toolkit::Spinner> activityView_;
    std::weak_ptr<KQPullDownViewDelegate> delegate_;
    foundation::ObservationToken observation_;
    double arrowAngle_ = 2 * M_PI;
    double presentedAngle_ = 2 * M_PI;
};
