#include "PUIEmoticon.h"

#include "DrawingContext.h"
#include "Font.h"
#include "Image.h"
#include "StringDrawing.h"

std::shared_ptr<PUIEmoticon> PUIEmoticon::emoticonWithPhrase(const QString &phrase, const QString &file) {
    auto e = std::make_shared<PUIEmoticon>();
    e->phrase_ = phrase;
    e->path_ = file;
    return e;
}

std::shared_ptr<PUIEmoticon> PUIEmoticon::emoticonWithEmoji(const QString &emoji) {
    auto e = std::make_shared<PUIEmoticon>();
    e->phrase_ = emoji;
    e->emoji_ = emoji;
    return e;
}

void PUIEmoticon::drawInRect(const foundation::Rect &rect) const {
    toolkit::DrawingContext *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    if (!path_.isEmpty()) {
        // Loaded once by name and cached; a name reaching outside the folder is refused there.
        if (const toolkit::ImageRef image = toolkit::Image::named(QStringLiteral("emoticons/%1").arg(path_)))
            image->drawInRect(*ctx, rect);
        return;
    }
    if (emoji_.isNull()) return;
    // The emoji font's glyph sits low in its line: grow the box and lift it.
    const foundation::Rect box = rect.insetBy(-2, -2).offsetBy(2, 5);
    toolkit::TextStyle style;
    style.font =
        toolkit::Font::named(QStringLiteral("AppleColorEmoji"), 24).value_or(toolkit::Font::systemFont(24));
    toolkit::StringDrawing::draw(*ctx, emoji_, box, style);
}
