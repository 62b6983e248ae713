/*
 * Lays out status rows: it works out a row's height together with the frames of its text, quote
 * bar, quoted text and pictures, and stores them in the status's layout cache. The height method
 * drives the rest. It compares the cache with the current table width and preferences, measures
 * the texts through the table's renderer, places the pictures beside or below them and takes the
 * lowest edge as the row's bottom. Text widths, fonts and the cache check go through the same
 * helpers, so measuring and placing agree.
 */
#include "PliroBaseStatus+StatusListAdditions.h"

#include "KQStatusTableView.h"
#include "Log.h"
#include "PMStatusImageContentView.h"
#include "PMUserPreferences.h"
#include "PUIFontAdditions.h"
#include "PUIViewAdditions.h"
#include "PliroBaseStatus.h"
#include "PliroLayoutCache.h"
#include "PliroPicture.h"

#include <algorithm>
#include <optional>

using foundation::Rect;

namespace {

bool hasThumbnail(const PliroBaseStatus &status) {
    return !status.thumbnailPic().isEmpty();
}

} // namespace

int8_t PliroBaseStatusStatusListAdditions::fontSizeKey() {
    // Clamped before the narrowing cast, which could otherwise wrap: a preference of 200 gives 127
    // and 0 gives 1. The font size comes from here too, so it matches the size stored in the
    // cache.
    return int8_t(std::clamp<int64_t>(PMUserPreferences::sharedPreferences()->fontSize(), 1, 127));
}

const toolkit::Font &PliroBaseStatusStatusListAdditions::textFont() {
    // Allocated once and never destroyed, so references handed out stay valid until exit. A size
    // change assigns into the same object, so a reference kept from before then shows the new
    // font.
    static auto &font = *new std::optional<toolkit::Font>();
    const double size = fontSizeKey();
    if (!font || font->pointSize() != size) font = PUIFontAdditions::lightDefaultFontOfSize(size);
    return *font;
}

PUIAttributedTextRef PliroBaseStatusStatusListAdditions::attributedText(PliroBaseStatus &status) {
    auto text = std::dynamic_pointer_cast<PUIAttributedText>(status.attributedText());
    if (!text) {
        text = PUIAttributedText::initWithPlainText(
            PUIAttributedText::boundedForDisplay(status.displayPlainText()));
        text->setParseOptions(text->parseOptions() | PUIAttributedText::LinkTokens);
        status.setAttributedText(text);
    }
    // Set on each call, also for a text kept from earlier, so that a changed size preference
    // reaches it before it is measured.
    text->setFont(textFont());
    return text;
}

toolkit::AttributedStringRef PliroBaseStatusStatusListAdditions::attributedString(PliroBaseStatus &status) {
    return attributedText(status)->attributedString();
}

bool PliroBaseStatusStatusListAdditions::placeThumbImageOnSideOfCell(const PliroBaseStatus &status) {
    if (!PMUserPreferences::sharedPreferences()->placeThumbImageOnSideOfCell()) return false;
    auto quoted = status.quotedBaseStatus();
    // Having no picture passes as well. A status with one picture that quotes one with four gives
    // false, so the whole row uses the layout below the text.
    return status.pics().size() <= 1 && (!quoted || quoted->pics().size() <= 1);
}

double PliroBaseStatusStatusListAdditions::textWidthInCellWithWidth(const PliroBaseStatus &status,
                                                                    double width, int64_t displayStyle) {
    // At table width 400, style 0 leaves 320; a side picture takes that to 250, and a status
    // flagged as quoted ends at 238.
    double w = width - (displayStyle == 0 ? 80 : 30);
    if (hasThumbnail(status) && PMUserPreferences::sharedPreferences()->showsThumbImage() &&
        placeThumbImageOnSideOfCell(status))
        w -= kSideThumbTextInset;
    if (status.quoted()) w -= kQuotedTextIndent;
    return w;
}

double PliroBaseStatusStatusListAdditions::textHeightInTableView(PliroBaseStatus &status,
                                                                 KQStatusTableView &tableView,
                                                                 int64_t displayStyle) {
    const auto &renderer = tableView.textRenderer();
    // The renderer belongs to the table and may still hold another row's text, so this one is
    // loaded and updated before the size is asked for.
    renderer->setAttributedText(attributedText(status));
    renderer->updateAttributedString();
    const double width = textWidthInCellWithWidth(status, tableView.bounds().width(), displayStyle);
    return renderer->sizeConstrainedToWidth(width).height;
}

double PliroBaseStatusStatusListAdditions::heightInTableView(PliroBaseStatus &status,
                                                             KQStatusTableView &tableView,
                                                             int64_t displayStyle) {
    if (status.isGap()) return kGapHeight;
    const QString column = PUIViewAdditions::columnIdentifier(tableView);
    if (column.isEmpty()) {
        // A programming error; the row stays empty rather than ending the program.
        foundation::log(QStringLiteral("column identifier should NOT be nil"));
        return 0;
    }
    auto cache = status.layoutCacheWithIdentifier(column);
    const auto &prefs = PMUserPreferences::sharedPreferences();
    const bool showThumb = prefs->showsThumbImage();
    const int8_t fontSize = fontSizeKey();
    const bool onSide = placeThumbImageOnSideOfCell(status);
    const double width = tableView.bounds().width();
    // These are the values stored at the end of the last layout; a difference in any of them leads
    // to a full new layout.
    if (cache->width() == width && cache->showThumb() == showThumb && cache->fontSize() == fontSize &&
        cache->placeThumbOnSide() == onSide)
        return cache->height();
    // Leaves before anything is written, so a table that has no width yet does not disturb the
    // cached layout.
    if (width == 0) return 0;

    // Cleared first because the steps below set the quote and picture frames only when there is
    // something to show. A frame left from an earlier layout would still count towards the height.
    cache->setTextFrame(Rect());
    cache->setQuotedTextFrame(Rect());
    cache->setQuoteLineFrame(Rect());
    cache->setImageContentViewFrame(Rect());
    const double x0 = textOriginX(displayStyle);
    const double y0 = textOriginY(displayStyle);

    cache->setTextHeight(textHeightInTableView(status, tableView, displayStyle));
    const double textWidth = textWidthInCellWithWidth(status, width, displayStyle);
    cache->setTextFrame(Rect(x0, y0, textWidth, cache->textHeight()));

    auto quoted = status.quotedBaseStatus();
    double quotedWidth = 0;
    if (quoted) {
        const double yq = y0 + cache->textHeight() + kQuotedTextGap;
        cache->setTextHeightOfQuotedStatus(textHeightInTableView(*quoted, tableView, displayStyle));
        quotedWidth = textWidthInCellWithWidth(*quoted, width, displayStyle);
        cache->setQuoteLineFrame(Rect(x0, yq, kQuoteLineWidth, cache->textHeightOfQuotedStatus()));
        cache->setQuotedTextFrame(
            Rect(x0 + kQuotedTextIndent, yq, quotedWidth, cache->textHeightOfQuotedStatus()));
    }

    if (showThumb && (hasThumbnail(status) || (quoted && hasThumbnail(*quoted)))) {
        if (onSide) {
            // At width 400 the picture spans 325 to 400. In style 0 a text narrowed for it runs
            // from 70 to 320, which leaves 5 between them.
            const double top = quoted ? cache->quotedTextFrame().y() : cache->textFrame().y();
            cache->setImageContentViewFrame(
                Rect(width - kSideThumbWidth, top, kSideThumbWidth, kSideThumbHeight));
        } else {
            const PliroBaseStatus &owner = quoted ? *quoted : status;
            const Rect frame = quoted ? cache->quotedTextFrame() : cache->textFrame();
            const foundation::Size size = PMStatusImageContentView::sizeWithImageCount(
                int64_t(owner.pics().size()), quoted ? quotedWidth : textWidth);
            cache->setImageContentViewFrame(
                Rect(frame.x(), frame.y() + frame.height() + kPictureGap, size.width, size.height));
        }
    }

    const Rect &image = cache->imageContentViewFrame();
    const Rect &quotedText = cache->quotedTextFrame();
    const Rect &text = cache->textFrame();
    // Example in style 0: a text 40 high ends at 70, a quote 20 high runs from 80 to 100, and a
    // picture 90 high below it from 110 to 200, so the row is 210 high. A lone text 17 high ends
    // at 47 and gets the minimum of 72.
    const double bottom = std::max(image.y() + image.height(),
                                   std::max(quotedText.y() + quotedText.height(), text.y() + text.height()));
    cache->setHeight(std::max(kMinimumHeight, bottom + kBottomMargin));
    cache->setWidth(width);
    cache->setFontSize(fontSize);
    cache->setShowThumb(showThumb);
    cache->setPlaceThumbOnSide(onSide);
    return cache->height();
}
