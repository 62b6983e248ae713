/*
 * Builds a small borderless question window, shows it as a sheet on a toolkit window, as a sheet
 * on a plain Qt window or application-modal, and hands back one return code through a completion.
 * The window is built lazily by window() or fitWidth(). While showing_ is set, the window's
 * attachment retains the alert. Button presses reach answer(), which takes the window down, resets
 * the shared state, drops that retention and runs the completion last. A content view turns keys
 * into focus moves and button presses.
 */
#include "Alert.h"

#include "Button.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "Label.h"
#include "Path.h"
#include "StringDrawing.h"
#include "TextUtils.h"
#include "Window.h"
#include "WindowButtons.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace toolkit {

using foundation::Rect;
using foundation::Size;

namespace {
const foundation::AttachmentKey kAlertOfWindow{"toolkit.alertOfWindow"};
constexpr double kWidth = 420, kHeight = 132;

// A rounded button drawn in place, so the alert needs no artwork.
ImageRef buttonBackground(bool isDefault, bool pressed) {
    return Image::draw(foundation::Size(21, 24), 2,
                       [=](DrawingContext &ctx, const Rect &r) {
                           const QColor fill =
                               isDefault ? (pressed ? QColor(20, 90, 200) : QColor(40, 120, 230))
                                         : (pressed ? QColor(205, 205, 205) : QColor(245, 245, 245));
                           // The full rectangle in translucent black shows only as a rim half a
                           // unit wide, because the fill is inset by 0.5; the radius shrinks from
                           // 5 to 4.5 so that both curves stay concentric.
                           ctx.setFillColor(QColor(0, 0, 0, 60));
                           ctx.fillPath(Path::roundedRect(r, 5));
                           ctx.setFillColor(fill);
                           ctx.fillPath(Path::roundedRect(r.insetBy(0.5, 0.5), 4.5));
                       })
        ->stretchable(10, 11);
}
} // namespace

std::shared_ptr<Alert> Alert::create(const QString &message, const QString &defaultButton,
                                     const QString &alternateButton, const QString &informativeText) {
    // The constructor is private, out of make_shared's reach. The alert must be owned by a
    // shared_ptr because build() calls shared_from_this().
    std::shared_ptr<Alert> a(new Alert());
    // Bounded: the texts may quote a service text (a name, an error's text).
    a->message_ = foundation::boundedText(message, foundation::kMaximumLineLength);
    a->defaultTitle_ = defaultButton.isEmpty() ? QStringLiteral("OK") : defaultButton;
    a->alternateTitle_ = alternateButton;
    a->informative_ = foundation::boundedText(informativeText);
    return a;
}

std::shared_ptr<Alert> Alert::alertOfWindow(const Window &window) {
    return window.attachmentAs<Alert>(kAlertOfWindow);
}

// Builds at the default width on first use; an icon set after that shows only if fitWidth() builds
// the window again.
std::shared_ptr<Window> Alert::window() {
    if (!window_) build();
    return window_;
}

namespace {

constexpr uint16_t kTabKey = 48, kSpaceKey = 49, kReturnKey = 36, kEnterKey = 76;

// The alert's content: it takes the keys. Tab and Shift+Tab move a visible focus
// between the buttons, Space, Return and keypad Enter press the focused one; Escape goes
// on to the window, which presses its cancel button.
class AlertContentView : public View {
public:
    explicit AlertContentView(const Rect &frame) : View(frame) {}
    std::vector<std::weak_ptr<Button>> buttons; // in their order on screen, left to right
    size_t focused = 0;

    bool acceptsFirstResponder() const override { return true; }

    std::shared_ptr<Button> focusedButton() const {
        return focused < buttons.size() ? buttons[focused].lock() : nullptr;
    }
    void showFocus() {
        if (auto *host = hostView(); host && focusedButton()) host->beginFocusHighlight(focusedButton(), {});
    }
    bool performKeyAction(const Event &e) override {
        if (e.modifierFlags() & (Event::CommandKeyMask | Event::AlternateKeyMask | Event::ControlKeyMask))
            return false;
        if (e.keyCode() == kTabKey && !buttons.empty()) {
            const bool back = e.modifierFlags() & Event::ShiftKeyMask;
            // Going back adds size - 1 instead of subtracting, as size_t would wrap below zero:
            // with 2 buttons, back from 0 gives (0 + 1) % 2 = 1, and forward from 1 gives 2 % 2 =
            // 0.
            focused = (focused + (back ? buttons.size() - 1 : 1)) % buttons.size();
            showFocus();
            return true;
        }
        if (e.keyCode() == kSpaceKey || e.keyCode() == kReturnKey || e.keyCode() == kEnterKey) {
            if (auto b = focusedButton(); b && b->isEnabled()) b->sendActions(Control::MouseUpInside);
            return true;
        }
        return false;
    }
};

} // namespace

// Makes window_ and its whole content in one pass from the texts, titles and icon as they are now;
// a later call replaces window_ with a new one.
void Alert::build(double maxWidth) {
    // Laid out from the bottom up (y grows upwards): the buttons' row, the informative
    // text, the message. Both texts wrap inside the alert's width, and the alert grows to
    // hold them; it is wide enough for its buttons.
    constexpr double kMargin = 20, kButtonsBottom = 14, kButtonHeight = 26, kGap = 10;
    const auto buttonWidth = [](const QString &title) {
        const double text = std::ceil(StringDrawing::size(title, Font::systemFont(13)).width);
        // The largest of a floor of 82, an estimate by character count and the measured text plus
        // 24. A 10-character title measuring 70 gets max(82, 104, 94) = 104.
        return std::max({82.0, 24.0 + title.size() * 8.0, text + 24});
    };
    const double defaultW = buttonWidth(defaultTitle_);
    const double alternateW = alternateTitle_.isEmpty() ? 0 : buttonWidth(alternateTitle_);
    const double buttonsW = defaultW + (alternateW > 0 ? kGap + alternateW : 0);
    const double least = std::ceil(buttonsW + 2 * kMargin);
    const double widest = maxWidth > 0 ? std::floor(maxWidth) : kWidth;
    // The buttons win over the limit. Two buttons 82 wide need 82 + 10 + 82 + 40 = 214: a limit of
    // 300 gives 300, a limit of 180 still gives 214, and no limit gives 420.
    const double width = std::max(least, std::min(kWidth, widest));
    const double textX = icon_ ? 84 : kMargin;
    const double textW = width - textX - kMargin;

    TextStyle messageStyle;
    messageStyle.font = Font::boldSystemFont(13);
    messageStyle.lineBreak = LineBreakMode::WordWrap;
    TextStyle infoStyle;
    infoStyle.font = Font::systemFont(11);
    infoStyle.lineBreak = LineBreakMode::WordWrap;
    const double lineM = std::ceil(QFontMetricsF(messageStyle.font.qfont()).lineSpacing());
    const double messageH =
        std::max(lineM, StringDrawing::size(message_, messageStyle, Size(textW, 0)).height);
    const double infoH =
        informative_.isEmpty() ? 0 : StringDrawing::size(informative_, infoStyle, Size(textW, 0)).height;

    const double buttonsTop = kButtonsBottom + kButtonHeight;
    // From the top: 18 of margin, the message, 8 and the informative text if any, 14, and 40 for
    // the buttons' row. A message 16 high alone gives 88, which the minimum raises to 132.
    double height = 18 + messageH + (infoH > 0 ? 8 + infoH : 0) + 14 + buttonsTop;
    if (icon_) height = std::max(height, 20 + 48 + 14 + buttonsTop);
    height = std::max(kHeight, std::ceil(height));

    window_ = Window::create(Rect(0, 0, width, height), Window::Borderless);
    // Non-owning, since the alert holds window_ itself; an owning link here would keep both alive
    // even if the alert is never shown.
    window_->setAttachment(kAlertOfWindow, shared_from_this(), false);
    auto root = std::make_shared<AlertContentView>(Rect(0, 0, width, height));
    window_->setRootView(root);
    root->setBackgroundColor(QColor(236, 236, 236));
    if (icon_) {
        auto iconView = std::make_shared<Button>(Rect(20, height - 68, 48, 48));
        iconView->setImage(icon_);
        iconView->setEnabled(false);
        iconView->setDimsInBackground(false);
        root->addSubview(iconView);
    }
    const double messageY = height - 18 - messageH;
    auto message = std::make_shared<Label>(Rect(textX, messageY, textW, messageH));
    message->setStyle(messageStyle);
    message->setText(message_);
    root->addSubview(message);
    auto info = std::make_shared<Label>(Rect(textX, messageY - 8 - infoH, textW, infoH));
    info->setStyle(infoStyle);
    info->setText(informative_);
    info->setHidden(informative_.isEmpty());
    root->addSubview(info);

    // The action lives in a button of the window the alert owns, so a strong pointer would close
    // an ownership cycle.
    std::weak_ptr<Alert> weak = std::static_pointer_cast<Alert>(shared_from_this());
    auto makeButton = [&](const QString &title, bool isDefault, double right, double w, int code) {
        auto b = std::make_shared<Button>(Rect(right - w, kButtonsBottom, w, kButtonHeight));
        b->setTitle(title);
        b->setTitleColor(isDefault ? Qt::white : Qt::black);
        b->setTitleShadowColor(QColor(0, 0, 0, 0));
        b->setBackgroundImage(buttonBackground(isDefault, false));
        b->setBackgroundImage(buttonBackground(isDefault, true), Control::Highlighted);
        b->setDimsInBackground(false);
        b->addAction([weak, code](Control &) {
            if (auto a = weak.lock()) a->answer(code);
        });
        root->addSubview(b);
        return b;
    };
    // Buttons are placed by their right edges: at width 420 with both 82 wide, the default one
    // spans 318 to 400 and the alternate, 10 to its left, 226 to 308.
    auto defaultButton = makeButton(defaultTitle_, true, width - kMargin, defaultW, DefaultReturn);
    WindowButtons::setDefaultButton(*window_, defaultButton);
    if (!alternateTitle_.isEmpty()) {
        auto alternate = makeButton(alternateTitle_, false, defaultButton->frame().minX() - kGap, alternateW,
                                    AlternateReturn);
        WindowButtons::setCancelButton(*window_, alternate);
        root->buttons = {alternate, defaultButton};
        root->focused = 1;
    } else {
        // A notice with one button: Escape dismisses it as well.
        WindowButtons::setCancelButton(*window_, defaultButton);
        root->buttons = {defaultButton};
    }
    window_->hostView()->makeFirstResponder(root);
    // The keys come to the host from the first moment, also before the window manager
    // has activated the window.
    window_->hostView()->setFocus(Qt::OtherFocusReason);
    root->showFocus();
}

// Leaves a window that already fits alone, otherwise builds one for the limit. For a parent 400
// wide the limit is 380, so a window 420 wide is replaced.
void Alert::fitWidth(double width) {
    // The margin keeps the window's edges in sight on both sides.
    const double fit = width - 20;
    if (window_ && window_->frame().width() <= fit) return;
    // The place its maker asked for stays with the window built anew.
    std::shared_ptr<foundation::Object> place;
    if (window_) {
        place = window_->attachmentAs<foundation::Object>(kWindowSheetPositionRect);
        // Without this attachment alertOfWindow() no longer finds the alert through the discarded
        // window, should something else still hold it.
        window_->removeAttachment(kAlertOfWindow);
    }
    window_.reset();
    build(fit);
    if (place) window_->setAttachment(kWindowSheetPositionRect, place, true);
}

void Alert::beginSheetModalForWindow(const std::shared_ptr<Window> &parent, std::optional<Rect> rect,
                                     std::function<void(int)> completion) {
    if (showing_ || !parent) return;
    // Comes before window(), which would otherwise build at the default width whatever the
    // parent's size.
    fitWidth(parent->contentRectInWindow().width());
    auto w = window();
    showing_ = true;
    parent_ = parent;
    completion_ = std::move(completion);
    // The alert lives while it shows.
    w->setAttachment(kAlertOfWindow, shared_from_this(), true);
    const Rect content = parent->contentRectInWindow();
    parent->beginSheetAtRect(w, rect.value_or(Rect(0, content.height(), content.width(), 0)));
}

void Alert::beginSheetModalForWidget(QWidget *parent, std::function<void(int)> completion) {
    QWidget *top = parent ? parent->window() : nullptr;
    if (showing_ || !top) return;
    for (auto *host : top->findChildren<HostView *>(Qt::FindDirectChildrenOnly))
        if (auto tw = host->window(); tw && tw->widget() == top) {
            beginSheetModalForWindow(tw, std::nullopt, std::move(completion));
            return;
        }
    fitWidth(top->width());
    auto w = window();
    showing_ = true;
    widgetParent_ = top;
    // Kept apart from widgetParent_, a QPointer that turns null when the Qt window is destroyed:
    // answer() must still know that this was a sheet on a widget.
    onWidget_ = true;
    completion_ = std::move(completion);
    w->setAttachment(kAlertOfWindow, shared_from_this(), true);
    w->beginSheetOnWidget(top);
}

void Alert::runApplicationModal(std::function<void(int)> completion) {
    if (showing_) return;
    auto w = window();
    showing_ = true;
    // Read before the alert's window is shown and can take the keys; answer() gives them back to
    // this place.
    returnKeys_ = QuestionFocus::activeKeys();
    completion_ = std::move(completion);
    w->setAttachment(kAlertOfWindow, shared_from_this(), true);
    // Qt applies a modality change only when the window is next shown, so this is set before
    // makeKeyAndOrderFront().
    w->widget()->setWindowModality(Qt::ApplicationModal);
    const Rect screen = w->screenVisibleFrame();
    const foundation::Size size = w->frame().size;
    w->setFrame(
        Rect(std::round(screen.midX() - size.width / 2), std::round(screen.midY()), size.width, size.height),
        false);
    w->makeKeyAndOrderFront();
}

void Alert::answer(int returnCode) {
    if (!showing_) return;
    // Cleared first, so that a second press, or a call made during the teardown, returns at once.
    showing_ = false;
    // The attachment may be the last owner; this reference keeps the alert alive to the end of the
    // method.
    auto self = std::static_pointer_cast<Alert>(shared_from_this());
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (auto parent = parent_.lock()) {
        parent->endSheet(window_, returnCode);
    } else if (onWidget_) {
        // Nothing to take down when the Qt window went first, and the sheet with it.
        if (widgetParent_) window_->endSheetOnWidget();
    } else {
        // Asked before orderOut(), because a hidden window no longer holds the keys. If they had
        // already moved elsewhere, they are left there.
        const bool hadKeys = QuestionFocus::holdsKeys(window_->widget());
        window_->orderOut();
        if (hadKeys) QuestionFocus::giveBack(returnKeys_);
    }
    returnKeys_ = {};
    widgetParent_ = nullptr;
    onWidget_ = false;
    parent_.reset();
    window_->setAttachment(kAlertOfWindow, self, false);
    if (completion) completion(returnCode);
}

} // namespace toolkit
