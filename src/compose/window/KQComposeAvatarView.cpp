/*
 * Shows who sends the message and lets a press switch the sender. The selection is kept as an
 * index into the shared account list and looked up again on each use, so it may point at no
 * account. A pick in the menu stores the new index and then tells the controller. Setting a direct
 * message recipient turns the menu off, starts an avatar download and changes drawing to the
 * overlapping pair; the download's callback stores the picture and asks for a redraw.
 */
#include "KQComposeAvatarView.h"

#include "ContextMenuPresenter.h"
#include "DrawingContext.h"
#include "Image.h"
#include "KQComposeWindowController.h"
#include "KQWebImageManager.h"
#include "Path.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser+StatusListAdditions.h"
#include "PliroUser.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>

using foundation::Point;
using foundation::Rect;

namespace {

// The account menu's items are avatars without titles: at the menus' small icon
// size they would be too small to tell apart.
constexpr int kMenuAvatarSize = 50;

class AvatarMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        // Only this metric differs from the program's style, so the menu keeps its usual look
        // apart from the icon size.
        if (metric == PM_SmallIconSize) return kMenuAvatarSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One for every account menu, made from the program's style and gone with the application.
QStyle *avatarMenuStyle() {
    static QPointer<AvatarMenuStyle> style;
    if (!style) {
        // Built from the style's name, not its pointer, because a QProxyStyle takes ownership of a
        // style object passed to it and would delete the application's own. The QPointer turns
        // null when the application deletes the style, so a later call makes a new one.
        style = new AvatarMenuStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

KQComposeAvatarView::KQComposeAvatarView(const Rect &frame) : toolkit::View(frame) {}

KQComposeAvatarView::~KQComposeAvatarView() {
    // The callback holds the view weakly, so this only stops work whose result nobody would use.
    if (download_) download_->cancel();
}

void KQComposeAvatarView::setSelectedAccountIndex(int64_t index) {
    selectedAccountIndex_ = index;
    setNeedsDisplay();
}

std::shared_ptr<PliroAccount> KQComposeAvatarView::selectedAccount() const {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // With two accounts, 0 and 1 give an account, while -1 and 2 give null.
    if (selectedAccountIndex_ < 0 || selectedAccountIndex_ >= int64_t(accounts.size())) return nullptr;
    return accounts[size_t(selectedAccountIndex_)];
}

std::shared_ptr<QMenu> KQComposeAvatarView::defaultMenu() {
    auto menu = std::make_shared<QMenu>();
    menu->setStyle(avatarMenuStyle());
    const auto &accounts = Pliro::sharedPliro()->accounts();
    std::weak_ptr<KQComposeAvatarView> weak = std::static_pointer_cast<KQComposeAvatarView>(sharedView());
    for (size_t i = 0; i < accounts.size(); ++i) {
        QAction *item = menu->addAction(QIcon(QPixmap::fromImage(accounts[i]->profileImage())), QString());
        item->setData(qlonglong(i));
        // The index is the account's place when the menu was built, which is why mouseDown builds
        // a new menu for each press. The weak pointer keeps an open menu from holding the view
        // alive.
        QObject::connect(item, &QAction::triggered, item, [weak, i] {
            if (auto self = weak.lock()) self->switchAccount(int64_t(i));
        });
    }
    return menu;
}

void KQComposeAvatarView::switchAccount(int64_t tag) {
    // The index must change first, since selectedAccount() reads it for the controller.
    setSelectedAccountIndex(tag);
    if (auto c = controller()) c->setAccount(selectedAccount());
}

bool KQComposeAvatarView::opensMenu() const {
    return !directMessageUser_ && Pliro::sharedPliro()->accounts().size() >= 2;
}

Point KQComposeAvatarView::menuLocation() const {
    // Centres a width of 92 on the view, one unit above its top edge: a view 48 wide gives x = (48
    // - 92) / 2 = -22.
    return Point((bounds().width() - 92) / 2, bounds().height() + 1);
}

void KQComposeAvatarView::mouseDown(const toolkit::Event &e) {
    toolkit::View::mouseDown(e);
    if (!opensMenu()) return;
    auto menu = defaultMenu();
    const auto actions = menu->actions();
    // An account index is also an item position because defaultMenu() adds one item per account in
    // list order.
    if (selectedAccountIndex_ >= 0 && selectedAccountIndex_ < actions.size())
        menu->setActiveAction(actions[int(selectedAccountIndex_)]);
    toolkit::ContextMenuPresenter::popUpMenu(menu, *this, menuLocation());
}

void KQComposeAvatarView::setDirectMessageUser(const std::shared_ptr<PliroUser> &user) {
    // Compares objects, so another PliroUser object for the same person starts a new download.
    if (user == directMessageUser_) return;
    if (download_) {
        download_->cancel();
        download_.reset();
    }
    directMessageUser_ = user;
    // Cleared at once so that the former recipient's picture is not shown for the new one.
    directMessageUserAvatar_ = QImage();
    setNeedsDisplay();
    if (!user) return;
    // The large picture on a high-density screen, as everywhere a user's avatar shows.
    const QUrl url = PliroUserStatusListAdditions::avatarURL(*user, this);
    std::weak_ptr<KQComposeAvatarView> weak = std::static_pointer_cast<KQComposeAvatarView>(sharedView());
    std::weak_ptr<PliroUser> forUser = user;
    download_ = KQWebImageManager::sharedManager()->downloadWithURL(
        url, KQWebImageRetryFailed, nullptr,
        [weak, forUser](const QImage &image, const foundation::ErrorRef &, KQWebImageManager::CacheType,
                        bool finished) {
            auto self = weak.lock();
            // Drops a late answer for a recipient who has since been replaced by another.
            if (!self || forUser.lock() != self->directMessageUser_) return;
            // An unfinished call keeps the handle, so isDownloadingAvatar() stays true until the
            // last one. A null picture leaves the stored one as it was.
            if (finished) self->download_.reset();
            if (!image.isNull()) self->directMessageUserAvatar_ = image;
            self->setNeedsDisplay();
        });
}

void KQComposeAvatarView::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    auto account = selectedAccount();
    if (!directMessageUser_) {
        if (!account) return;
        const QImage picture = account->profileImage();
        if (picture.isNull()) return;
        ctx->save();
        ctx->clipToPath(toolkit::Path::roundedRect(dirty, 4));
        ctx->drawImage(toolkit::Image(picture), bounds(), toolkit::BlendMode::Copy);
        ctx->restore();
        return;
    }
    if (directMessageUserAvatar_.isNull()) return;
    const double s = toolkit::DrawingContext::currentScale();
    auto square = [s](const QImage &img) {
        // Scaled in device pixels: at scale 2 the side is 72 pixels, which the image's own scale
        // brings back to 36 units.
        const int side = int(std::round(36 * s));
        QImage scaled = img.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return toolkit::Image(scaled, s).rounded(4);
    };
    ctx->save();
    ctx->setShadow(Point(0, -2), 2, QColor(0, 0, 0, 77));
    // The sender goes first so that the recipient overlaps it. In a view 48 high the sender covers
    // y 12 to 48 and the recipient 4 to 40, ten units further right.
    if (account && !account->profileImage().isNull())
        ctx->drawImage(*square(account->profileImage()), Rect(2, bounds().height() - 36, 36, 36));
    ctx->drawImage(*square(directMessageUserAvatar_), Rect(12, 4, 36, 36));
    ctx->restore();
}
