/*
 * Shows sample status texts in a table, one parsed text to a row. Each text gets a renderer that
 * lives as long as the row list, while cells are reused and borrow the renderer of the row they
 * show. Asking for a row's height also lays out its text and sets the renderer's frame, and
 * drawing depends on that frame. A cell draws its background and title from a snapshot, then lets
 * the renderer draw the text over them.
 */
#include "UIGalleryStatusTextPage.h"

#include "AutoresizingMask.h"
#include "PUIAsyncDrawingView.h"
#include "PUIAttributedText.h"
#include "PUIAttributedTextRenderer.h"
#include "PUIColorAdditions.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PUITableViewCell.h"
#include "ServiceSettings.h"
#include "StringDrawing.h"
#include "TableView.h"
#include "UIGalleryTablePage.h"

#include <QString>

#include <cmath>
#include <vector>

using foundation::Rect;
using toolkit::DrawingContext;

namespace uigallery {
namespace {

constexpr double kSide = 12; // left and right margin of the text
constexpr double kTop = 8;   // above the row's title
constexpr double kTitleHeight = 15;
constexpr double kGap = 4;     // between the title and the text
constexpr double kBottom = 10; // below the text
constexpr double kTextSize = 13;

// The title points at a string literal, which lasts for the whole program, so a bare pointer is
// enough.
struct Sample {
    const char *title;
    QString text;
};

// The host is read from the current service settings at each call, so links follow the host set at
// that moment.
QString shortLink(const char *path) {
    return QStringLiteral("http://") + foundation::ServiceSettings::current()->shortLinkHost() +
           QLatin1Char('/') + QLatin1String(path);
}

// Builds the texts anew at each call. The text with two links fills both places in a single arg()
// call, in the order given.
std::vector<Sample> samples() {
    return {
        {"Mentions, a topic and a link button",
         QStringLiteral("Morning walk with @river_fox along the bay #sunrise# photos here %1 [赞]")
             .arg(shortLink("a1B2c3"))},
        {"Chinese with emoticons",
         QStringLiteral("今天天气很好[哈哈]，和@小明_01 一起去公园散步 #周末# 看看 %1 [鼓掌]")
             .arg(shortLink("Xy7Qz9"))},
        {"Japanese", QStringLiteral("新しいカフェに行きました[爱你] @カフェ好き さんのおすすめ #東京# [心]")},
        {"Korean", QStringLiteral("오늘 회의는 세 시에 시작합니다 @team-lead #공지# [good]")},
        {"Cyrillic and Greek",
         QStringLiteral("Привет из Москвы! Καλημέρα από την Αθήνα @user_42 #путешествие# [嘻嘻]")},
        {"Arabic, right to left", QStringLiteral("مرحبا بالجميع، صباح جميل اليوم [偷笑] @sami #سفر#")},
        {"Emoticons side by side and colour emoji",
         QStringLiteral("[嘻嘻][偷笑][泪][晕] pictures in a row, then 😀🎉👍 from the emoji font")},
        {"A long text over several lines",
         QStringLiteral("A longer status wraps over several lines and keeps its attachments on the "
                        "baseline: two links %1 and %2, a mention of @someone, a topic #长文本# and an "
                        "emoticon at the very end [哈哈]")
             .arg(shortLink("long01"), shortLink("long02"))},
    };
}

// What a row's background drawing reads, copied on the main thread; the
// renderer draws under its own lock.
class RowSnapshot : public foundation::Object {
public:
    // Title and size are copies, but the renderer is shared with the row list.
    RowSnapshot(QString title, PUIAttributedTextRendererRef renderer, foundation::Size size)
        : title(std::move(title)), renderer(std::move(renderer)), size(size) {}
    const QString title;
    const PUIAttributedTextRendererRef renderer;
    const foundation::Size size;
};

class TextCell : public PUITableViewCell {
public:
    TextCell() : PUITableViewCell(0, QStringLiteral("text")) {}

    // The renderer must not be null. Its view is set again each time because the same row may have
    // been shown by another cell before. A reused cell still holds another row's picture, so it is
    // marked as changed and drawn again.
    void configure(const QString &title, const PUIAttributedTextRendererRef &renderer) {
        title_ = title;
        renderer_ = renderer;
        auto content = contentView();
        content->setDrawsInBackground(true);
        content->setFadeDuration(0.2);
        content->setContentsChangedAfterLastDrawing(true);
        renderer_->setView(content);
        setNeedsDisplay();
    }
    PUIDrawingSnapshot drawingSnapshot() const override {
        return std::make_shared<RowSnapshot>(title_, renderer_, bounds().size);
    }
    bool drawInContext(DrawingContext &ctx, bool, const PUIDrawingSnapshot &snapshot) override {
        auto s = std::dynamic_pointer_cast<const RowSnapshot>(snapshot);
        // Returns false without drawing if the snapshot is of another type or has no renderer.
        if (!s || !s->renderer) return false;
        // Uses the size from the snapshot, since the cell's own bounds may change while a
        // background draw runs.
        const Rect bounds(foundation::Point(), s->size);
        PUIDrawCellBackground(ctx, 0, false, bounds);
        toolkit::TextStyle title;
        title.font = PUIFontAdditions::boldDefaultFontOfSize(11);
        title.color = PUIColorAdditions::pui_statusHashtagTextColor();
        title.lineBreak = toolkit::LineBreakMode::TruncateTail;
        // The title is placed from the top: in a row 77 high it starts at y = 77 - 8 - 15 = 54.
        toolkit::StringDrawing::draw(
            ctx, s->title,
            Rect(kSide, bounds.height() - kTop - kTitleHeight, bounds.width() - 2 * kSide, kTitleHeight),
            title);
        // The text goes where heightForRow() put the renderer's frame; this call passes no
        // position.
        s->renderer->drawInContext(ctx);
        return true;
    }

private:
    QString title_;
    PUIAttributedTextRendererRef renderer_;
};

class Rows : public UIGalleryTableRows {
public:
    Rows() {
        // Parsing is set up once for each sample here, not when a cell appears. Font and parse
        // options are set before the renderer gets the text.
        for (auto &sample : samples()) {
            auto text = PUIAttributedText::initWithPlainText(sample.text);
            text->setFont(PUIFontAdditions::defaultFontOfSize(kTextSize));
            text->setParseOptions(PUIAttributedText::kStatusParseOptions);
            auto renderer = PUIAttributedTextRenderer::create();
            renderer->setAttributedText(text);
            rows_.push_back({QString::fromUtf8(sample.title), renderer});
        }
    }

    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return qint64(rows_.size()); }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &table,
                                                       const toolkit::IndexPath &path) override {
        auto cell = std::dynamic_pointer_cast<TextCell>(table.dequeueReusableCell(QStringLiteral("text")));
        if (!cell) cell = std::make_shared<TextCell>();
        // A row outside the list makes at() throw instead of reading past the end.
        const auto &row = rows_.at(size_t(path.row));
        cell->configure(row.title, row.renderer);
        return cell;
    }
    // Lays the text out at the table's width and places it under the title
    // (the renderer's frame is in the cell's coordinates, y up).
    double heightForRow(toolkit::TableView &table, const toolkit::IndexPath &path) override {
        const auto &row = rows_.at(size_t(path.row));
        // A table 24 points wide or less would leave no room for text; the width is then held at
        // 1.
        const double width = std::max(1.0, table.bounds().width() - 2 * kSide);
        // Rounded up to a whole point so the last line is not cut. A text 39.2 high counts as 40,
        // which gives a row of 8 + 15 + 4 + 40 + 10 = 77, with the text from y = 10 to 50 and the
        // title 4 points above it.
        const double textHeight = std::ceil(row.renderer->sizeConstrainedToWidth(width).height);
        row.renderer->setFrame(Rect(kSide, kBottom, width, textHeight));
        return kTop + kTitleHeight + kGap + textHeight + kBottom;
    }
    bool shouldSelectRow(toolkit::TableView &, const toolkit::IndexPath &, const toolkit::Event *) override {
        return false;
    }

private:
    struct Row {
        QString title;
        PUIAttributedTextRendererRef renderer;
    };
    // Filled in the constructor and not changed afterwards, so row indexes stay valid.
    std::vector<Row> rows_;
};

} // namespace

std::shared_ptr<toolkit::View> makeStatusTextPage(const Rect &frame) {
    return makeTablePage(frame, QStringLiteral("Sample status texts"), std::make_shared<Rows>());
}

} // namespace uigallery
