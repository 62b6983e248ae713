/*
 * Draws the last row of a list from three independent pieces of state: loading, ended and error.
 * The setters only store a value, mark the cell as needing an update and ask for display. The next
 * drawing then calls the update step, which attaches, starts or stops the spinner, before it
 * paints the background, the end mark and the error pill. The spinner is a subview and places
 * itself through layout, while the rest is painted directly.
 */
#include "PUITableViewEndCell.h"

#include "DrawingContext.h"
#include "LocalizedStrings.h"
#include "PUIListPictures.h"
#include "Path.h"
#include "StringDrawing.h"

#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

PUITableViewEndCell::PUITableViewEndCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier) {
    // The spinner exists from the start but has no superview yet; the flag set below makes the
    // first drawing attach it.
    activityIndicator_ = std::make_shared<toolkit::Spinner>(Rect(), toolkit::Spinner::Style::Gray);
    // Subviews join once the cell is held by a shared pointer.
    setNeedsUpdate(true);
}

void PUITableViewEndCell::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    needsUpdate_ = true;
    setNeedsDisplay();
}

void PUITableViewEndCell::setIsEnded(bool ended) {
    if (ended == isEnded_) return;
    isEnded_ = ended;
    needsUpdate_ = true;
    setNeedsDisplay();
}

void PUITableViewEndCell::setError(const PliroRequestErrorRef &error) {
    if (error == error_) return;
    error_ = error;
    needsUpdate_ = true;
    setNeedsDisplay();
}

void PUITableViewEndCell::setActivityIndicator(const std::shared_ptr<toolkit::Spinner> &spinner) {
    if (spinner == activityIndicator_) return;
    // The old spinner must leave the cell here, since the update step only knows the current one.
    // A null spinner is accepted, and the cell then shows none.
    if (activityIndicator_) activityIndicator_->removeFromSuperview();
    activityIndicator_ = spinner;
    needsUpdate_ = true;
    setNeedsDisplay();
}

QString PUITableViewEndCell::errorText(const PliroRequestError &error) {
    if (!error.errorStringInChinese().isEmpty()) return error.errorStringInChinese();
    QString text = foundation::localized("Error Loading List");
    const int64_t code = error.errorDetailCode();
    // A detail code of 404 gives "Error Loading List (404)" in English. The code 200 is left out
    // because it means success in HTTP and would contradict the text.
    if (code != 0 && code != 200) text += QStringLiteral(" (%1)").arg(code);
    return text;
}

void PUITableViewEndCell::update() {
    needsUpdate_ = false;
    if (!activityIndicator_) return;
    // Checked on each update so that the spinner is added once, and again only after it was
    // replaced or moved elsewhere.
    if (activityIndicator_->superview().get() != this) addSubview(activityIndicator_);
    if (!loading_) {
        activityIndicator_->stopAnimating();
        activityIndicator_->setHidden(true);
        return;
    }
    activityIndicator_->setHidden(false);
    activityIndicator_->startAnimating();
    // Layout skips a hidden spinner, so its frame may be stale or still empty when it is shown
    // again.
    setNeedsLayout();
}

void PUITableViewEndCell::layoutSubviews() {
    toolkit::TableViewCell::layoutSubviews();
    // In a cell 320 pt wide the spinner's x is 320 / 2 - 10 = 150, which centres its 20 pt width.
    if (activityIndicator_ && !activityIndicator_->isHidden())
        activityIndicator_->setFrame(Rect(frame().width() / 2 - 10, 10, 20, 20));
}

void PUITableViewEndCell::drawRect(const Rect &dirty) {
    // Must run before painting: the setters leave the spinner untouched until here.
    if (needsUpdate_) update();
    auto *ctx = toolkit::DrawingContext::current();
    const Rect b = bounds();
    const double W = b.width(), H = b.height();
    ctx->clearRect(dirty);
    ctx->fillRect(b, QColor(245, 245, 245));

    if (isEnded_) {
        if (auto end = PUIListPictures::named(QStringLiteral("end-of-stream.png"))) {
            const Size s = end->size();
            const Rect area(b.x(), b.y(), W, 40);
            const Rect at(std::round(area.midX() - s.width / 2), std::round(area.midY() - s.height / 2),
                          s.width, s.height);
            ctx->drawImage(*end, at, toolkit::BlendMode::Normal, 0.3);
        }
    }

    if (error_) {
        ctx->save();
        const QString text = errorText(*error_);
        // The pill keeps 28 pt free on both sides. In a row 40 pt high its y is 10, which leaves
        // 10 pt above and below.
        const Rect box(b.x() + 28, H - 40 + 10, W - 56, 20);
        const double radius = box.height() / 2;
        ctx->setFillColor(QColor::fromRgbF(0.7, 0.7, 0.7));
        // This darker copy, shifted by 1 pt, is drawn first so that only a thin rim of it remains
        // beside the lighter pill.
        ctx->fillPath(
            toolkit::Path::roundedRect(Rect(box.x(), box.y() + 1, box.width(), box.height()), radius));
        ctx->setShadow(Point(0, -1), 0, QColor(255, 255, 255));
        ctx->setFillColor(QColor::fromRgbF(0.8, 0.8, 0.8));
        ctx->fillPath(toolkit::Path::roundedRect(box, radius));
        // Otherwise the pill's white shadow would also apply to what is drawn next; the text
        // brings its own.
        ctx->clearShadow();

        toolkit::TextStyle style;
        style.font = toolkit::Font::systemFont(12);
        style.color = Qt::white;
        style.alignment = toolkit::TextAlignment::Center;
        style.lineBreak = toolkit::LineBreakMode::TruncateTail;
        style.shadowColor = QColor::fromRgbF(0.45, 0.45, 0.45);
        style.shadowOffset = Point(0, -1);
        style.shadowBlur = 0;
        Size s = toolkit::StringDrawing::size(text, style, box.size);
        // A text wider than the pill is held to the pill's width, so the tail truncation set above
        // takes effect instead of the text running over the ends.
        s.width = std::min(s.width, box.width());
        s.height = std::min(s.height, box.height());
        const Rect at(std::round(box.midX() - s.width / 2), std::round(box.midY() - s.height / 2), s.width,
                      s.height);
        toolkit::StringDrawing::draw(*ctx, text, at, style);
        ctx->restore();
    }
}
