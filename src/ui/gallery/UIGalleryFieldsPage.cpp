/*
 * Builds the page from the top down: a title bar with window buttons, a completion field over a
 * temporary user database, and a settings group at the bottom. Coordinates run upwards, so the
 * upper parts are placed from the page height h. The helpers that the views only hold weakly are
 * collected in a PageParts object, which is attached to the page and so lives as long as it does.
 * The completion pop-up is triggered later from the main queue, once the page can be in a window.
 */
#include "UIGalleryFieldsPage.h"

#include "DrawingContext.h"
#include "LocalAutocompleteDB.h"
#include "PMGroupedTableViewController.h"
#include "PMGroupedTextCell.h"
#include "PUIAutocompleteTextField.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PUIHoverButton.h"
#include "PUILocalAutocompleteDatasource.h"
#include "PUITitlebarFullscreenButton.h"
#include "PliroUser.h"
#include "StringDrawing.h"
#include "Window.h"
#include "WindowTrafficLightsView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using foundation::Rect;

namespace uigallery {
namespace {

// Acts on the window that shows the buttons, as a borderless window's owner does.
class WindowButtonsOwner : public WindowTrafficLightsViewDelegate {
public:
    // The window is looked up through the pressed button at the time of the click, so the owner
    // stores no window and does nothing for a button outside one.
    void trafficClose(toolkit::Button &b) override {
        if (auto w = b.window()) w->close();
    }
    void trafficMinimize(toolkit::Button &b) override {
        if (auto w = b.window()) w->miniaturize();
    }
    void trafficZoom(toolkit::Button &b) override {
        if (auto w = b.window()) w->zoom();
    }
};

class SettingsSample : public PMGroupedTableViewController {
public:
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64 section) override {
        // These counts have to stay within kTexts, which holds two sections of up to three texts;
        // section 0 uses only its first.
        return section == 0 ? 1 : 3;
    }
    QString cellReuseIdentifier() const override { return QStringLiteral("PMGroupedTextCell"); }
    std::shared_ptr<PMGroupedCell> makeCell() override {
        return std::make_shared<PMGroupedTextCell>(0, cellReuseIdentifier());
    }
    void configureCell(PMGroupedCell &cell, const toolkit::IndexPath &p) override {
        static const char *const kTexts[2][3] = {
            {"Edit profile", "", ""}, {"Saved searches", "Hourly trends (no action)", "Blocked users"}};
        // The cast is unchecked and relies on makeCell producing nothing but PMGroupedTextCell
        // under this reuse identifier.
        static_cast<PMGroupedTextCell &>(cell).setText(QString::fromLatin1(kTexts[p.section][p.row]));
    }
    bool canPerformActionByRowAtIndexPath(const toolkit::IndexPath &p) override {
        // Turns off the action for the second row of section 1, "Hourly trends (no action)".
        return !(p.section == 1 && p.row == 1);
    }
};

// What the page keeps alive: delegates and sources are held weakly by the views.
class PageParts : public foundation::Object {
public:
    std::shared_ptr<WindowButtonsOwner> owner;
    std::shared_ptr<LocalAutocompleteDB> database;
    std::shared_ptr<PUILocalAutocompleteDatasource> source;
    std::shared_ptr<SettingsSample> settings;
};

const foundation::AttachmentKey kPageParts{"ui_gallery_fields_page"};

std::shared_ptr<LocalAutocompleteDB> sampleDatabase() {
    // The process id in the folder name keeps galleries running side by side from sharing a file.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
                           QStringLiteral("/ui-gallery-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/AutocompleteDB.sqlite3");
    // Process ids are reused, so a file from an earlier run may be here. It is removed before the
    // database is created, so the samples start from an empty file.
    QFile::remove(path);
    auto db = std::make_shared<LocalAutocompleteDB>(path);
    db->loadSchema();
    foundation::dispatch::drainForTests(); // the schema runs in the background: wait for it once
    // The eight users get the ids 1000 to 1007 in list order.
    uint64_t id = 1000;
    for (const char *name : {"alan", "albert", "alfred", "alice", "alma", "bob", "carol", "张望"}) {
        auto u = std::make_shared<PliroUser>();
        u->setUserID(id++);
        // Read as UTF-8 because the last name is not Latin-1.
        u->setScreenName(QString::fromUtf8(name));
        db->addUser(u);
    }
    return db;
}

std::shared_ptr<toolkit::View> caption(const Rect &frame, const QString &text) {
    auto v = std::make_shared<toolkit::View>(frame);
    // The text is captured by value, since the closure draws long after this function has
    // returned.
    v->setDrawingClosure([text](toolkit::View &view, toolkit::DrawingContext &ctx, const Rect &) {
        toolkit::TextStyle style;
        style.font = PUIFontAdditions::boldDefaultFontOfSize(12);
        style.color = QColor(70, 70, 70);
        toolkit::StringDrawing::draw(ctx, text, view.bounds(), style);
    });
    return v;
}

} // namespace

std::shared_ptr<toolkit::View> makeFieldsPage(const Rect &frame) {
    auto page = std::make_shared<toolkit::View>(frame);
    page->setBackgroundColor(QColor(236, 236, 236));
    auto parts = std::make_shared<PageParts>();
    const double w = frame.width(), h = frame.height();

    // Title bar of a borderless window.
    auto bar = std::make_shared<toolkit::View>(Rect(0, h - 22, w, 22));
    // With only the bottom margin flexible, the bar stays at the top when the page grows taller.
    bar->setAutoresizingMask(toolkit::FlexibleBottomMargin);
    bar->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
        PUIDrawGradientBetweenPointsWithWhite(ctx, 0, v.bounds().height(), 0.93, 0, 0, 0.82, 1);
    });
    bar->setMovesWindowWhenDragged(true);
    auto lights = WindowTrafficLightsView::create(Rect(0, 0, 70, 22));
    parts->owner = std::make_shared<WindowButtonsOwner>();
    // The lights do not keep their delegate alive; parts->owner does, and without it the buttons
    // would have nobody to act for them.
    lights->setDelegate(parts->owner);
    bar->addSubview(lights);
    auto full = std::make_shared<PUITitlebarFullscreenButton>(Rect(w - 24, 3, 16, 16));
    full->addAction([](toolkit::Control &c) {
        if (auto win = c.window()) win->toggleFullScreen();
    });
    bar->addSubview(full);
    // Ends at w - 32, which leaves 8 points before the full-screen button at w - 24.
    auto hover = std::make_shared<PUIHoverButton>(Rect(w - 120, 2, 88, 18));
    hover->setFadeDuration(0.2);
    hover->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
        // The unchecked cast holds because this closure is installed on the hover button alone.
        // The state is read at each drawing, so the colours follow the pointer whenever the button
        // is redrawn.
        const bool on = static_cast<PUIHoverButton &>(v).hovering();
        ctx.setFillColor(on ? QColor(80, 130, 230) : QColor(200, 200, 200));
        // A radius of 9 is half the button's height of 18, which gives fully round ends.
        ctx.fillPath(toolkit::Path::roundedRect(v.bounds(), 9));
        toolkit::TextStyle style;
        style.font = PUIFontAdditions::defaultFontWithSize(11);
        style.color = on ? QColor(Qt::white) : QColor(60, 60, 60);
        style.alignment = toolkit::TextAlignment::Center;
        toolkit::StringDrawing::draw(ctx, QStringLiteral("Hover me"), v.bounds().insetBy(0, 2), style);
    });
    bar->addSubview(hover);
    page->addSubview(bar);

    // A completion field over the sample database.
    page->addSubview(caption(Rect(12, h - 52, w - 24, 18), QStringLiteral("Type a name: al, b, c …")));
    // The users are added before the data source is created, so the field starts with names to
    // offer.
    parts->database = sampleDatabase();
    parts->source = std::make_shared<PUILocalAutocompleteDatasource>(parts->database);
    auto field = PUIAutocompleteTextField::create(Rect(12, h - 82, w - 24, 24));
    field->setAutoresizingMask(toolkit::FlexibleBottomMargin);
    field->setDrawsSearchFieldFrame(true);
    field->setContentInsets(foundation::EdgeInsets(4, 10, 4, 10));
    field->setDatasource(parts->source);
    // The queued block below gets a weak reference, so it does not prolong the field's life if the
    // page is discarded before it runs.
    std::weak_ptr<PUIAutocompleteTextField> weakField = field;
    parts->source->setSelectionHandler(
        [](PUIAutocompleteTextField &f, const PliroAutocompleteResultItemRef &item) {
            f.setText(QStringLiteral("@") + item->autocompleteText());
        });
    page->addSubview(field);
    // Open the pop-up once the window shows the page.
    foundation::dispatch::mainAsync([weakField] {
        // If the page is not in a window by then, the pop-up is not opened, and no second attempt
        // is made.
        if (auto f = weakField.lock(); f && f->window()) {
            f->setText(QStringLiteral("al"));
            // The change hook is called by hand after setText, to take the path of typed text.
            // Five of the sample names begin with "al".
            f->textViewDidChange(*f);
        }
    });

    // A rounded settings group, under the space the pop-up takes.
    page->addSubview(caption(Rect(12, 230, w - 24, 18), QStringLiteral("Settings")));
    // The controller is kept in parts because the page itself receives only its view.
    parts->settings = std::make_shared<SettingsSample>();
    auto groups = parts->settings->view();
    // The group takes the lowest 226 points, and its caption starts 4 points above it.
    groups->setFrame(Rect(0, 0, w, 226));
    groups->setAutoresizingMask(toolkit::FlexibleWidth);
    page->addSubview(groups);

    // The local pointer ends with this function; the attachment is what keeps the delegate,
    // database, data source and settings controller alive from here on.
    page->setAttachment(kPageParts, parts, true);
    return page;
}

} // namespace uigallery
