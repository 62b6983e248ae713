#include "Alert.h"

#include "Button.h"
#include "DrawingContext.h"
#include "Label.h"
#include "Path.h"
#include "TextUtils.h"
#include "Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace toolkit {

using foundation::Rect;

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

std::shared_ptr<Window> Alert::window() {
    if (!window_) build();
    return window_;
}

void Alert::build() {
    window_ = Window::create(Rect(0, 0, kWidth, kHeight), Window::Borderless);
    window_->setAttachment(kAlertOfWindow, shared_from_this(), false);
    auto root = window_->rootView();
    root->setBackgroundColor(QColor(236, 236, 236));
    double textX = 20;
    if (icon_) {
        auto iconView = std::make_shared<Button>(Rect(20, kHeight - 68, 48, 48));
        iconView->setImage(icon_);
        iconView->setEnabled(false);
        iconView->setDimsInBackground(false);
        root->addSubview(iconView);
        textX = 84;
    }
    auto message = std::make_shared<Label>(Rect(textX, kHeight - 40, kWidth - textX - 20, 22));
    message->setFont(Font::boldSystemFont(13));
    message->setText(message_);
    root->addSubview(message);
    auto info = std::make_shared<Label>(Rect(textX, 52, kWidth - textX - 20, kHeight - 96));
    info->setFont(Font::systemFont(11));
    info->setText(informative_);
    root->addSubview(info);

    std::weak_ptr<Alert> weak = std::static_pointer_cast<Alert>(shared_from_this());
    auto makeButton = [&](const QString &title, bool isDefault, double right, int code) {
        const double w = std::max(82.0, 24.0 + title.size() * 8.0);
        auto b = std::make_shared<Button>(Rect(right - w, 14, w, 26));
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
        return b->frame().origin.x;
    };
    double right = makeButton(defaultTitle_, true, kWidth - 20, DefaultReturn) - 10;
    if (!alternateTitle_.isEmpty()) makeButton(alternateTitle_, false, right, AlternateReturn);
}

void Alert::beginSheetModalForWindow(const std::shared_ptr<Window> &parent, std::optional<Rect> rect,
                                     std::function<void(int)> completion) {
    if (showing_ || !parent) return;
    auto w = window();
    showing_ = true;
    parent_ = parent;
    completion_ = std::move(completion);
    // The alert lives while it shows.
    w->setAttachment(kAlertOfWindow, shared_from_this(), true);
    const Rect content = parent->contentRectInWindow();
    parent->beginSheetAtRect(w, rect.value_or(Rect(0, content.height(), content.width(), 0)));
}

void Alert::runApplicationModal(std::function<void(int)> completion) {
    if (showing_) return;
    auto w = window();
    showing_ = true;
    completion_ = std::move(completion);
    w->setAttachment(kAlertOfWindow, shared_from_this(), true);
    w->widget()->setWindowModality(Qt::ApplicationModal);
    const Rect screen = w->screenVisibleFrame();
    w->setFrame(Rect(std::round(screen.midX() - kWidth / 2), std::round(screen.midY()), kWidth, kHeight),
                false);
    w->makeKeyAndOrderFront();
}

void Alert::answer(int returnCode) {
    if (!showing_) return;
    showing_ = false;
    auto self = std::static_pointer_cast<Alert>(shared_from_this());
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (auto parent = parent_.lock())
        parent->endSheet(window_, returnCode);
    else
        window_->orderOut();
    parent_.reset();
    window_->setAttachment(kAlertOfWindow, self, false);
    if (completion) completion(returnCode);
}

} // namespace toolkit
