/*
 * Supplies the tip and the two action rows of the guide to the grouped table it is based on. The
 * section header is a single view, kept and resized on each request to the measured height of the
 * tip, then drawn by a closure. A click acts on account_, so the account has to be set before the
 * rows do anything.
 */
#include "PMMessagesSuperpowerGuideViewController.h"

#include "DrawingContext.h"
#include "KQEventHandler.h"
#include "LocalizedStrings.h"
#include "PMGroupedTextCell.h"
#include "PUIApplicationDelegate.h"
#include "PliroAccount.h"
#include "StringDrawing.h"
#include "TableView.h"
#include "TextStyle.h"

using foundation::Rect;

namespace {
// Shared by measuring and drawing: with a different font or wrapping in one of them, the tip would
// no longer fit its header. Colour and shadow are added for drawing alone, as they don't affect
// the size.
toolkit::TextStyle tipStyle() {
    toolkit::TextStyle style;
    style.font = toolkit::Font::systemFont(PMMessagesSuperpowerGuideViewController::kTipFontSize);
    style.alignment = toolkit::TextAlignment::Center;
    style.lineBreak = toolkit::LineBreakMode::WordWrap;
    return style;
}
} // namespace

QString PMMessagesSuperpowerGuideViewController::tip() {
    return foundation::localized("Accessing direct message requires your superpower authorization. Please "
                                 "select an option from below:");
}

std::shared_ptr<PUIView> PMMessagesSuperpowerGuideViewController::headerView() {
    if (headerView_) return headerView_;
    headerView_ = std::make_shared<PUIView>(view()->frame());
    headerView_->setDrawingClosure([](toolkit::View &, toolkit::DrawingContext &ctx, const Rect &r) {
        const double grey = 245.0 / 255;
        ctx.fillRect(r, QColor::fromRgbF(float(grey), float(grey), float(grey), 1));
        toolkit::TextStyle style = tipStyle();
        style.color = QColor::fromRgbF(0.4f, 0.4f, 0.4f, 1);
        style.shadowColor = Qt::white;
        style.shadowOffset = foundation::Point(0, -1);
        style.shadowBlur = 0;
        // Takes back the margins headerViewForSection allows for: 10 at each side and 30 above and
        // below. A tip 32 high gives a header of 92, and 92 - 60 leaves 32 again.
        const Rect inset(r.x() + 10, r.y() + 30, r.width() - 20, r.height() - 60);
        toolkit::StringDrawing::draw(ctx, tip(), inset, style);
    });
    return headerView_;
}

std::shared_ptr<PMGroupedCell> PMMessagesSuperpowerGuideViewController::makeCell() {
    return std::make_shared<PMGroupedTextCell>(0, cellReuseIdentifier());
}

void PMMessagesSuperpowerGuideViewController::configureCell(PMGroupedCell &cell,
                                                            const toolkit::IndexPath &indexPath) {
    if (auto *text = dynamic_cast<PMGroupedTextCell *>(&cell))
        text->setText(indexPath.row == 0 ? foundation::localized("Authorize Superpower")
                                         : foundation::localized("Go to Messages Webpage"));
}

std::shared_ptr<toolkit::View>
PMMessagesSuperpowerGuideViewController::headerViewForSection(toolkit::TableView &tableView, qint64) {
    const double W = tableView.bounds().width();
    const foundation::Size size =
        toolkit::StringDrawing::size(tip(), tipStyle(), foundation::Size(W - 20, 1000));
    auto header = headerView();
    header->setFrame(Rect(0, 0, W, size.height + 60));
    // The wrapping depends on the width, so the kept view has to draw its text anew after a
    // resize.
    header->setNeedsDisplay();
    return header;
}

void PMMessagesSuperpowerGuideViewController::didClickRow(toolkit::TableView &,
                                                          const toolkit::IndexPath &indexPath,
                                                          const toolkit::Event &) {
    // Without an account neither row does anything.
    if (!account_) return;
    auto *delegate = PUIApplicationDelegate::currentDelegate();
    if (indexPath.row == 0) {
        if (account_->superpowerAuthorized()) return;
        if (delegate) delegate->startSuperpowerAuthorizationForAccount(account_);
        return;
    }
    // The counter is reset before updateNotifications runs, so that the update works from the new
    // count. The page opens even without a delegate.
    account_->resetUnreadCountWithType(3);
    KQEventHandler::openMessagePage();
    if (delegate) delegate->updateNotifications();
}
