#include "PUIEmoticonPickerViewController.h"

#include "Button.h"
#include "DrawingContext.h"
#include "ImageView.h"
#include "PUIEmoticonPickerArtwork.h"
#include "PUIEmoticonView.h"
#include "PliroEmoticonManager.h"
#include "ScrollView.h"
#include "StringDrawing.h"

#include <algorithm>
#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {
constexpr double kShadowBlur = 10;
const QColor kTabbarColour(0xF0, 0xF0, 0xF0);
} // namespace

std::shared_ptr<PUIEmoticonPickerViewController> PUIEmoticonPickerViewController::create() {
    return std::shared_ptr<PUIEmoticonPickerViewController>(new PUIEmoticonPickerViewController());
}

std::shared_ptr<PliroEmoticonManager> PUIEmoticonPickerViewController::emoticonManager() const {
    return manager_ ? manager_ : PliroEmoticonManager::sharedManager();
}

std::shared_ptr<toolkit::Button> PUIEmoticonPickerViewController::tabWithTag(int64_t tag) const {
    return tabbarView_ ? std::dynamic_pointer_cast<toolkit::Button>(tabbarView_->viewWithTag(tag)) : nullptr;
}

void PUIEmoticonPickerViewController::loadView() {
    rootView_ = std::make_shared<toolkit::View>(Rect(0, 0, kWidth, kHeight));
    rootView_->setOpaque(false);
    rootView_->setBackgroundColor(Qt::white);
    std::weak_ptr<PUIEmoticonPickerViewController> weak =
        std::static_pointer_cast<PUIEmoticonPickerViewController>(shared_from_this());

    scrollView_ =
        std::make_shared<toolkit::ScrollView>(Rect(0, kTabbarHeight, kWidth, kHeight - kTabbarHeight));
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setScrollDelegate(std::static_pointer_cast<toolkit::ScrollViewDelegate>(weak.lock()));
    rootView_->addSubview(scrollView_);

    // The tab bar's shadow falls on the grid above it.
    shadowView_ = std::make_shared<toolkit::View>(Rect(0, kTabbarHeight, kWidth, kShadowBlur));
    shadowView_->setUserInteractionEnabled(false);
    shadowView_->setOpaque(false);
    shadowView_->setDrawingClosure([weak](toolkit::View &view, toolkit::DrawingContext &ctx, const Rect &) {
        auto self = weak.lock();
        if (!self) return;
        QColor dark(0, 0, 0);
        dark.setAlphaF(float(std::clamp(self->shadowOpacity_, 0.0, 1.0)));
        QColor clear(0, 0, 0, 0);
        ctx.drawLinearGradient(dark, clear, Point(0, 0), Point(0, view.bounds().height()));
    });
    rootView_->addSubview(shadowView_);

    tabbarView_ = std::make_shared<toolkit::View>(Rect(0, 0, kWidth, kTabbarHeight));
    tabbarView_->setBackgroundColor(kTabbarColour);
    rootView_->addSubview(tabbarView_);

    auto line = std::make_shared<toolkit::View>(Rect(0, kTabbarHeight - 1, kWidth, 1));
    line->setBackgroundColor(QColor(0, 0, 0, 51));
    tabbarView_->addSubview(line);

    auto dividerImage = PUIEmoticonPickerArtwork::image(QStringLiteral("emoticon_tabbar_divider.png"));
    const Size ds = dividerImage ? dividerImage->size() : Size(2, 20);
    auto divider = std::make_shared<toolkit::ImageView>(
        Rect(42, std::round((kTabbarHeight - ds.height) / 2), ds.width, ds.height));
    divider->setBackgroundColor(Qt::transparent);
    divider->setImage(dividerImage);
    tabbarView_->addSubview(divider);

    auto press = [weak](toolkit::Control &sender) {
        if (auto self = weak.lock()) self->groupButtonPressed(sender.tag());
    };

    auto recent = std::make_shared<toolkit::Button>();
    recent->setImage(PUIEmoticonPickerArtwork::image(QStringLiteral("emoticon_recent.png")));
    recent->setImage(PUIEmoticonPickerArtwork::image(QStringLiteral("emoticon_recent_highlighted.png")),
                     toolkit::Control::Selected);
    recent->setDimsInBackground(false);
    recent->sizeToFit();
    const Size rs = recent->frame().size;
    recent->setFrame(Rect(13, std::round((kTabbarHeight - rs.height) / 2) - 2, rs.width, rs.height));
    recent->setTag(kRecentTag);
    recent->addAction(press);
    tabbarView_->addSubview(recent);

    const toolkit::Font font = toolkit::Font::boldSystemFont(13);
    double x = divider->frame().maxX();
    const auto catalogue = emoticonManager();
    for (int i = 0; i < PliroEmoticonManager::kGroupCount; ++i) {
        x += 13;
        const QString title = catalogue->emoticonsGroupNameAtIndex(i);
        auto tab = std::make_shared<toolkit::Button>();
        tab->setTitleFont(font);
        tab->setBackgroundColor(kTabbarColour);
        tab->setTitle(title);
        tab->setTitleColor(QColor(0x88, 0x88, 0x88));
        tab->setTitleColor(QColor(0x27, 0x96, 0xFF), toolkit::Control::Selected);
        tab->setTitleShadowColor(Qt::white);
        tab->setDimsInBackground(false);
        tab->setTag(kGroupTagBase + i);
        const double width = std::ceil(toolkit::StringDrawing::size(title, font).width);
        tab->setFrame(Rect(x, 0, width, kTabbarHeight - 4));
        tab->addAction(press);
        tabbarView_->addSubview(tab);
        x += width;
    }
    setView(rootView_);
    reloadData();
}

void PUIEmoticonPickerViewController::reloadData() {
    if (!rootView_) return;
    const auto catalogue = emoticonManager();
    std::vector<PUIEmoticonRef> emoticons;
    if (selectedGroup_ < 0) {
        emoticons = catalogue->recentEmoticons();
    } else if (selectedGroup_ <= INT32_MAX) {
        if (const auto *group = catalogue->emoticonsForGroupAtIndex(int(selectedGroup_))) emoticons = *group;
    }
    for (const auto &v : emoticonViews_)
        v->removeFromSuperview();
    emoticonViews_.clear();

    const size_t rows = (emoticons.size() + kColumns - 1) / kColumns;
    const double H = double(rows) * kCell + 10;
    scrollView_->setContentSize(Size(kWidth, H));
    std::weak_ptr<PUIEmoticonPickerViewController> weak =
        std::static_pointer_cast<PUIEmoticonPickerViewController>(shared_from_this());
    auto content = scrollView_->contentView();
    for (size_t i = 0; i < emoticons.size(); ++i) {
        const double c = double(i % kColumns), r = double(i / kColumns);
        auto cell =
            std::make_shared<PUIEmoticonView>(Rect(5 + kCell * c, H - 5 - kCell * (r + 1), kCell, kCell));
        cell->setEmoticon(emoticons[i]);
        cell->addAction([weak](toolkit::Control &sender) {
            if (auto self = weak.lock()) self->emoticonViewPressed(static_cast<PUIEmoticonView &>(sender));
        });
        content->addSubview(cell);
        emoticonViews_.push_back(cell);
    }
    scrollView_->scrollToTop(false);
    updateTabbarShadow();
    for (int64_t tag = kRecentTag; tag <= kGroupTagBase + 2; ++tag)
        if (auto tab = tabWithTag(tag)) tab->setSelected(tag == selectedGroup_ + kGroupTagBase);
}

void PUIEmoticonPickerViewController::groupButtonPressed(int64_t tag) {
    const int64_t group = tag - kGroupTagBase;
    if (group == selectedGroup_) return;
    selectedGroup_ = group;
    reloadData();
}

void PUIEmoticonPickerViewController::emoticonViewPressed(PUIEmoticonView &view) {
    const auto emoticon = view.emoticon();
    if (!emoticon) return;
    emoticonManager()->markRecentEmoticon(emoticon);
    if (auto d = delegate()) d->emoticonPickerDidPickEmoticon(*this, emoticon);
}

void PUIEmoticonPickerViewController::updateTabbarShadow() {
    if (!scrollView_) return;
    const double E = scrollView_->contentSize().height - scrollView_->frame().height();
    if (E <= 0)
        shadowOpacity_ = 0.1;
    else
        shadowOpacity_ = std::clamp(0.1 - 0.3 * (scrollView_->contentOffset().y / E), 0.0, 0.4);
    if (shadowView_) shadowView_->setNeedsDisplay();
}

void PUIEmoticonPickerViewController::scrollViewDidScroll(toolkit::ScrollView &) {
    updateTabbarShadow();
}
