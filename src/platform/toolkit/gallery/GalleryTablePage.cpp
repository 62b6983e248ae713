/*
 * Builds a sample page with a search field above a table of 200 rows. The table asks Rows for
 * heights and cells, and each TextCell gets its text from attributed(), which turns smileys into
 * attachments and colours mentions and tags. The cell draws through a TextRenderer, which calls
 * Smiles back for the attachments. Page owns the Rows object that serves as both data source and
 * delegate.
 */
#include "GalleryTablePage.h"

#include "AttributedString.h"
#include "DrawingContext.h"
#include "Path.h"
#include "TableView.h"
#include "TextField.h"
#include "TextRenderer.h"

namespace toolkit::gallery {

using foundation::EdgeInsets;
using foundation::Range;
using foundation::Rect;
using foundation::Size;

namespace {

// Allocated once and never deleted, so no destructor runs for the list at exit.
const QStringList &kTexts = *new QStringList{
    QStringLiteral("Morning walk with @river by the lake :) #weekend#"),
    QStringLiteral("混合文字 and Latin text wrap together on one line 😀 @小明"),
    QStringLiteral("Attachments sit on the baseline :) like this :) and this"),
    QStringLiteral(
        "A longer status that wraps onto a second line so that line heights can be compared, #tables#"),
};

// Draws each attachment as a small smiling disc.
class Smiles : public TextRendererDelegate {
public:
    void textRendererRenderTextAttachmentHighlightedInContext(TextRenderer &, const TextAttachmentRef &a,
                                                              bool, DrawingContext &ctx) override {
        const Rect f = a->derivedFrame();
        ctx.setFillColor(QColor(250, 190, 40));
        ctx.fillEllipse(f);
        ctx.setFillColor(QColor(90, 60, 0));
        // The eyes sit 30% in from each side. In a frame 15 wide the left one covers 4.5 to 6.5
        // and the right one 8.5 to 10.5, which leaves 4.5 on both sides.
        ctx.fillEllipse(Rect(f.minX() + f.width() * 0.3, f.minY() + f.height() * 0.55, 2, 2));
        ctx.fillEllipse(Rect(f.maxX() - f.width() * 0.3 - 2, f.minY() + f.height() * 0.55, 2, 2));
    }
};

AttributedStringRef attributed(const QString &text) {
    auto s = std::make_shared<AttributedString>(text);
    s->setFont(Font::systemFont(13));
    s->setColor(QColor(50, 50, 50));
    // Each replacement changes the string and shifts what follows, so the search starts again from
    // the new text until no marker is left.
    for (qsizetype at; (at = s->string().indexOf(QStringLiteral(":)"))) >= 0;) {
        auto a = std::make_shared<TextAttachment>();
        a->setContentSize(Size(15, 15));
        // The placeholder is 2 wider than the content, which keeps the disc off its neighbours.
        // Ascent 12 and descent -3 together span the content's height of 15.
        a->setPlaceholderSize(Size(17, 15));
        a->setFontAscent(12);
        a->setFontDescent(-3);
        s->replaceWithAttachment(Range(at, 2), a);
    }
    // Taken after the replacements, so the indices below match the string that holds the
    // attachments.
    const QString plain = s->string();
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] != QLatin1Char('@') && plain[i] != QLatin1Char('#')) continue;
        qsizetype j = i + 1;
        while (j < plain.size() && !plain[j].isSpace() && plain[j] != QLatin1Char('#'))
            ++j;
        // A tag includes its closing '#'. For "#weekend#" the scan stops at the second '#', and
        // this step makes the coloured range 9 long. "@river" ends before the space.
        if (plain[i] == QLatin1Char('#') && j < plain.size()) ++j;
        s->setColor(plain[i] == QLatin1Char('@') ? QColor(30, 110, 210) : QColor(200, 90, 30),
                    Range(i, j - i));
        i = j;
    }
    ParagraphStyle ps;
    ps.minimumLineHeight = 17;
    ps.maximumLineHeight = 20;
    s->setParagraphStyle(ps, s->wholeRange());
    return s;
}

class TextCell : public TableViewCell {
public:
    // The identifier must match the one cellForRow dequeues with, or cells are not found for
    // reuse.
    TextCell() : TableViewCell(0, QStringLiteral("gallery")) {
        renderer_ = std::make_shared<TextRenderer>();
        setTextRenderers({renderer_});
        setOpaque(true);
    }
    // Serves new and reused cells alike, so everything that depends on the row is set here. Row 7
    // gives 7 % 4 = 3, the long text.
    void setRow(qint64 row, const std::shared_ptr<TextRendererDelegate> &d) {
        row_ = row;
        renderer_->setDelegate(d);
        renderer_->setAttributedString(attributed(kTexts[row % kTexts.size()]));
        setNeedsDisplay();
    }
    void setSelected(bool s, bool animated) override {
        TableViewCell::setSelected(s, animated);
        setNeedsDisplay();
    }
    void drawRect(const Rect &) override {
        auto *ctx = DrawingContext::current();
        const Rect b = bounds();
        // Covers the whole bounds, as an opaque cell must. Selection takes precedence over the
        // alternating row colours.
        ctx->fillRect(b,
                      isSelected() ? QColor(214, 230, 250) : (row_ % 2 ? QColor(250, 250, 250) : Qt::white));
        ctx->fillRect(Rect(0, 0, b.width(), 1), QColor(0, 0, 0, 25));
        // Set on each draw because the width follows the table. The margins leave 24 of a 36 high
        // row, enough for one line of at most 20, and 44 of a 56 high row, enough for two.
        renderer_->setFrame(Rect(12, 6, b.width() - 24, b.height() - 12));
        renderer_->setTruncatesLastVisibleLine(true);
        renderer_->drawInContext(*ctx);
    }

private:
    qint64 row_ = 0;
    std::shared_ptr<TextRenderer> renderer_;
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::shared_ptr<TextRendererDelegate> smiles = std::make_shared<Smiles>();
    qint64 numberOfRowsInSection(TableView &, qint64) override { return 200; }
    // Every fourth row shows the wrapping text, so this 4 has to stay in step with the number of
    // entries in kTexts.
    double heightForRow(TableView &, const IndexPath &p) override { return p.row % 4 == 3 ? 56 : 36; }
    std::shared_ptr<TableViewCell> cellForRow(TableView &t, const IndexPath &p) override {
        auto cell = std::static_pointer_cast<TextCell>(t.dequeueReusableCell(QStringLiteral("gallery")));
        if (!cell) cell = std::make_shared<TextCell>();
        cell->setRow(p.row, smiles);
        return cell;
    }
};

// Keeps the data source alive as long as the page.
class Page : public View {
public:
    using View::View;
    std::shared_ptr<Rows> rows;
};

} // namespace

std::shared_ptr<View> makeTablePage(const Rect &frame) {
    auto page = std::make_shared<Page>(frame);
    page->setBackgroundColor(QColor(236, 236, 236));
    const double W = frame.width(), H = frame.height();
    // With H = 360 the field spans 330 to 352 and the table 0 to 322, a gap of 8 above and below
    // the field. The flexible bottom margin keeps the field at the top as the page grows.
    auto field = std::make_shared<TextField>(Rect(10, H - 30, W - 20, 22));
    field->setDrawsSearchFieldFrame(true);
    field->setShowsClearButton(true);
    field->setContentInsets(EdgeInsets(4, 10, 4, 11));
    field->setFont(Font::systemFont(13));
    field->setTextColor(QColor(51, 51, 51));
    field->setText(QStringLiteral("Find in list"));
    field->setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    page->addSubview(field);
    auto table = std::make_shared<TableView>(Rect(0, 0, W, H - 38));
    table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    table->setAlwaysBounceVertical(true);
    page->rows = std::make_shared<Rows>();
    table->setDataSource(page->rows);
    table->setDelegate(page->rows);
    page->addSubview(table);
    table->reloadData();
    // Selected after the reload, once the table has its rows, and without animation or scrolling.
    table->selectRow(IndexPath(0, 2), false, TableView::ScrollPosition::None);
    return page;
}

} // namespace toolkit::gallery
