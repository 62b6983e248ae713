/*
 * Turns media times into the two time texts and into fractions of the duration for the progress
 * view. setProgress() and setDuration() each store a time, rebuild one text and recompute the
 * fraction; a new duration or new loaded ranges also rebuild the marked ranges. The volume panel
 * is built when the pointer first enters the volume icon and from then on is hidden or shown, so
 * the bar keeps the volume and the delegate itself and hands them over at that point. The time and
 * range setters use the views without a null check, so setUp() must have run first.
 */
#include "PUIVideoPlayerToolbar.h"

#include "AttributedString.h"
#include "AutoresizingMask.h"
#include "DrawingContext.h"
#include "Font.h"
#include "HostView.h"
#include "PUIVideoPlayerImages.h"
#include "PUIVideoPlayerProgressView.h"
#include "PUIVideoPlayerToolbarPlayButton.h"
#include "PUIVideoPlayerVolumePanel.h"
#include "PUIVideoPlayerVolumePanelDelegate.h"
#include "ParagraphStyle.h"

#include <algorithm>
#include <cmath>

using foundation::Point;
using foundation::Rect;
using playback::MediaTime;

// setUp() passes out a shared pointer to the bar itself, so it has to run after make_shared has
// finished, not in the constructor.
std::shared_ptr<PUIVideoPlayerToolbar> PUIVideoPlayerToolbar::create(const Rect &frame) {
    auto bar = std::make_shared<PUIVideoPlayerToolbar>(frame);
    bar->setUp();
    return bar;
}

PUIVideoPlayerToolbar::PUIVideoPlayerToolbar(const Rect &frame) : PUIView(frame) {}

void PUIVideoPlayerToolbar::setUp() {
    const double W = bounds().width();
    setMovesWindowWhenDragged(true);
    setOpaque(false);
    setBackgroundColor(Qt::transparent);

    playButton_ = std::make_shared<PUIVideoPlayerToolbarPlayButton>(Rect(7, 0, 30, 30));
    playButton_->setDimsInBackground(false);
    addSubview(playButton_);

    leftTimeRenderer_ = std::make_shared<toolkit::TextRenderer>();
    leftTimeRenderer_->setVerticalAlignment(toolkit::TextRenderer::VerticalAlignment::Middle);
    rightTimeRenderer_ = std::make_shared<toolkit::TextRenderer>();
    rightTimeRenderer_->setVerticalAlignment(toolkit::TextRenderer::VerticalAlignment::Middle);
    leftTime_ = rightTime_ = QStringLiteral("00:00:00");
    setTimeText(leftTimeRenderer_, leftTime_);
    setTimeText(rightTimeRenderer_, rightTime_);

    // The width leaves 106 on the left and 144 on the right. In a bar 640 wide the track runs from
    // 106 to 496, between the left time (42 to 98) and the right time (505 to 561); the flexible
    // width keeps both margins when the bar is resized.
    progressView_ = std::make_shared<PUIVideoPlayerProgressView>(Rect(106, 0, W - 250, 30));
    progressView_->setAutoresizingMask(toolkit::FlexibleWidth);
    addSubview(progressView_);

    actionButton_ =
        std::make_shared<toolkit::Button>(Rect(W - 72, 1, 30, 30), toolkit::Button::Type::Standard);
    actionButton_->setImage(PUIVideoPlayerImages::image(QStringLiteral("video_action_button.png")));
    actionButton_->setDimsInBackground(false);
    // A flexible left margin keeps the distance to the right edge, so the button moves with that
    // edge on a resize.
    actionButton_->setAutoresizingMask(toolkit::FlexibleLeftMargin);
    addSubview(actionButton_);

    auto icon = PUIVideoPlayerImages::image(QStringLiteral("video_volume_button.png"));
    const foundation::Size s = icon->size();
    volumeIconView_ = std::make_shared<toolkit::ImageView>(Rect(W - 20 - s.width, 8, s.width, s.height));
    volumeIconView_->setImage(icon);
    volumeIconView_->setBackgroundColor(Qt::transparent);
    volumeIconView_->setAutoresizingMask(toolkit::FlexibleLeftMargin);
    // The icon reports pointer entry and exit to the bar. The cast goes down to the toolbar first
    // because ViewDelegate is a separate base class that a plain View pointer can't be statically
    // cast to.
    volumeIconView_->setViewDelegate(std::static_pointer_cast<toolkit::ViewDelegate>(
        std::static_pointer_cast<PUIVideoPlayerToolbar>(sharedView())));
    addSubview(volumeIconView_);
}

QString PUIVideoPlayerToolbar::timeText(MediaTime time) {
    if (!time.isDefinite() || !std::isfinite(time.seconds)) return QStringLiteral("00:00:00");
    // Fractions are cut off and negative times count as 0: 3725.9 becomes 3725, then 1 hour, 2
    // minutes and 5 seconds, "01:02:05". Hours have no upper limit, so 360000 seconds gives
    // "100:00:00".
    const long whole = long(std::max(0.0, std::trunc(time.seconds)));
    return QString::asprintf("%02ld:%02ld:%02ld", whole / 3600, (whole % 3600) / 60, (whole % 3600) % 60);
}

void PUIVideoPlayerToolbar::setTimeText(const std::shared_ptr<toolkit::TextRenderer> &renderer,
                                        const QString &text) {
    if (text.isEmpty()) {
        renderer->setAttributedString(nullptr);
        return;
    }
    auto s = std::make_shared<toolkit::AttributedString>(text);
    s->setFont(toolkit::Font::boldSystemFont(12));
    s->setColor(Qt::white);
    toolkit::ParagraphStyle style;
    style.alignment = 1;
    s->setParagraphStyle(style, s->wholeRange());
    renderer->setAttributedString(s);
}

void PUIVideoPlayerToolbar::setProgress(MediaTime time) {
    progress_ = time;
    leftTime_ = timeText(time);
    setTimeText(leftTimeRenderer_, leftTime_);
    setNeedsDisplay();
    // The text above follows each new time even during a seek; the bar itself may hold still, see
    // updateProgressBar().
    updateProgressBar();
}

void PUIVideoPlayerToolbar::setDuration(MediaTime time) {
    duration_ = time;
    rightTime_ = timeText(time);
    setTimeText(rightTimeRenderer_, rightTime_);
    setNeedsDisplay();
    updateProgressBar();
    // Marked ranges are stored in the view as fractions of the duration, so a new duration
    // rescales them.
    updateMarkedRanges();
}

void PUIVideoPlayerToolbar::updateProgressBar() {
    // While the user is seeking, the bar's position is theirs; media times that arrive meanwhile
    // must not pull it back.
    if (progressView_->seeking()) return;
    double fraction = 0;
    if (progress_.isDefinite() && duration_.isDefinite() && duration_.seconds > 0)
        fraction = std::clamp(progress_.seconds / duration_.seconds, 0.0, 1.0);
    // clamp() lets a NaN through, since its comparisons are all false; infinite progress over
    // infinite duration gives one.
    if (!std::isfinite(fraction)) fraction = 0;
    progressView_->setProgress(fraction);
}

void PUIVideoPlayerToolbar::setLoadedRanges(playback::MediaTimeRanges ranges) {
    loadedRanges_ = std::move(ranges);
    updateMarkedRanges();
}

// Each Point is used as a pair: x is the start and y the length, both as fractions. A range from
// 30 s lasting 60 s in a 120 s item becomes (0.25, 0.5). Without a positive definite duration the
// list stays empty, which clears the old marks.
void PUIVideoPlayerToolbar::updateMarkedRanges() {
    std::vector<Point> marked;
    if (duration_.isDefinite() && duration_.seconds > 0)
        for (const auto &r : loadedRanges_)
            marked.emplace_back(r.start.seconds / duration_.seconds, r.duration.seconds / duration_.seconds);
    progressView_->setMarkedRanges(std::move(marked));
    progressView_->setNeedsDisplay();
}

// The value is kept unclamped here, while the panel clamps its own copy. A drag on the panel
// reaches the delegate and not this field, so volume() follows it only when setVolume() is called
// as well.
void PUIVideoPlayerToolbar::setVolume(double volume) {
    volume_ = volume;
    if (volumePanel_) volumePanel_->setVolume(volume);
}

void PUIVideoPlayerToolbar::setVolumeDelegate(std::weak_ptr<PUIVideoPlayerVolumePanelDelegate> d) {
    volumeDelegate_ = d;
    if (volumePanel_) volumePanel_->setDelegate(std::move(d));
}

void PUIVideoPlayerToolbar::drawRect(const Rect &) {
    auto &ctx = *toolkit::DrawingContext::current();
    const Rect b = bounds();
    PUIVideoPlayerImages::image(QStringLiteral("video_toolbar_background.png"))
        ->stretchable(6, 5)
        ->drawInRect(ctx, b);
    // Saving and restoring the state confines the shadow to the two texts.
    ctx.save();
    ctx.setShadow(Point(0, 2), 0, Qt::black);
    if (!leftTime_.isEmpty()) {
        leftTimeRenderer_->setFrame(Rect(42, 0, 56, 30));
        leftTimeRenderer_->drawInContext(ctx, false);
    }
    if (!rightTime_.isEmpty()) {
        // Frames are set at each draw, so the right text keeps its place relative to the right
        // edge without any resize handling.
        rightTimeRenderer_->setFrame(Rect(b.width() - 135, 0, 56, 30));
        rightTimeRenderer_->drawInContext(ctx, false);
    }
    ctx.restore();
}

// The panel reaches down the y axis to 140 while the bar is 30 high, so it is tested here before
// the base class. Its frame is grown by 4 on each side; a point in that rim, or one the panel's
// own test rejects, still counts as the panel. Where the icon lies under this area, the visible
// panel takes the hit.
std::shared_ptr<toolkit::View> PUIVideoPlayerToolbar::hitTest(Point point) {
    if (alpha() != 0 && !isHidden() && volumePanel_ && !volumePanel_->isHidden() &&
        volumePanel_->frame().insetBy(-4, -4).contains(point)) {
        const Point inPanel = volumePanel_->transformToSuperview().inverted().apply(point);
        if (auto hit = volumePanel_->hitTest(inPanel)) return hit;
        return volumePanel_;
    }
    return PUIView::hitTest(point);
}

// Hiding before the panel exists does nothing.
void PUIVideoPlayerToolbar::showVolumePanel(bool show) {
    if (show && !volumePanel_) {
        const double W = bounds().width();
        volumePanel_ = PUIVideoPlayerVolumePanel::create(Rect(W - 42, 2, 30, 138));
        volumePanel_->setAutoresizingMask(toolkit::FlexibleLeftMargin);
        volumePanel_->setVolume(volume_);
        volumePanel_->setDelegate(volumeDelegate_);
        volumePanel_->setViewDelegate(std::static_pointer_cast<toolkit::ViewDelegate>(
            std::static_pointer_cast<PUIVideoPlayerToolbar>(sharedView())));
        // Placed below the icon so that the icon stays drawn on top where the two overlap.
        insertSubviewBelow(volumePanel_, volumeIconView_.get());
    }
    if (volumePanel_) volumePanel_->setHidden(!show);
}

void PUIVideoPlayerToolbar::viewMouseEntered(toolkit::View &, const toolkit::Event &) {
    showVolumePanel(true);
}

bool PUIVideoPlayerToolbar::pointerOverVolumeControls() const {
    // The host has moved its hover chain to the pointer's new place before any exit.
    return volumeIconView_->isTrackingPointerInside() ||
           (volumePanel_ && volumePanel_->isTrackingPointerInside());
}

void PUIVideoPlayerToolbar::viewMouseExited(toolkit::View &, const toolkit::Event &) {
    // Moving from the icon to the panel keeps it, and so does a drag of the knob
    // that goes beyond the panel (hiding it would end the drag).
    if (pointerOverVolumeControls()) return;
    auto *host = hostView();
    if (volumePanel_ && host && host->pressedView() && host->pressedView()->isDescendantOf(*volumePanel_))
        return;
    showVolumePanel(false);
}

// Ends what viewMouseExited() put off: a knob drag that left the panel kept it open, so the panel
// is hidden on release unless the pointer is back over the icon or the panel.
void PUIVideoPlayerToolbar::mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) {
    if (volumePanel_ && subview.isDescendantOf(*volumePanel_) && !pointerOverVolumeControls())
        showVolumePanel(false);
    PUIView::mouseUpFromSubview(e, subview);
}
