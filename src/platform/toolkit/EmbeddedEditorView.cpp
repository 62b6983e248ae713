#include "EmbeddedEditorView.h"

#include "HostView.h"
#include "QtEventTranslator.h"

#include <QKeyEvent>

#include <algorithm>
#include <mutex>
#include <vector>

namespace toolkit {

using foundation::Rect;

namespace {
// Main thread only, like every view.
std::vector<std::weak_ptr<View>> &registry() {
    static auto &list = *new std::vector<std::weak_ptr<View>>;
    return list;
}

bool drawsSomething(const View &v) {
    if (v.isHidden() || v.alpha() <= 0.01) return false;
    return v.isOpaque() || (v.backgroundColor().isValid() && v.backgroundColor().alpha() > 0) ||
           v.layer().contents() != nullptr;
}

QRect toQt(const Rect &r, double hostHeight) {
    return QRectF(r.minX(), hostHeight - r.maxY(), r.width(), r.height()).toAlignedRect();
}

// Set while the toolkit itself focuses an editor: that focus-in is no click into it.
bool givingFocus = false;

void giveFocus(QWidget &w) {
    givingFocus = true;
    w.setFocus(Qt::OtherFocusReason);
    givingFocus = false;
}

// While an editor's view is its host's first responder, Qt's keyboard focus stays with
// the editor once it shows in the host (also after the host took the focus, a click on
// a view that takes no first responder), so keys sent to the window land where the caret is.
void focusFirstResponderEditor(HostView &host) {
    auto editor = std::dynamic_pointer_cast<EmbeddedEditorView>(host.firstResponder());
    if (!editor || editor->hostView() != &host) return;
    QWidget *w = editor->editorWidget();
    if (!w || w->parentWidget() != &host || w->isHidden() || !w->isEnabled()) return;
    if (w->hasFocus() || (!host.isActiveWindow() && host.QWidget::window()->focusWidget() == w)) return;
    giveFocus(*w);
}
} // namespace

EmbeddedEditorView::EmbeddedEditorView(const Rect &frame) : View(frame) {}

EmbeddedEditorView::~EmbeddedEditorView() {
    auto &list = registry();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &w) { return w.expired(); }),
               list.end());
}

void EmbeddedEditorView::registerEditor() {
    if (registered_) return;
    registered_ = true;
    registry().push_back(sharedView());
}

// Once in a tree the view is placed by its host (which makes the editor).
void EmbeddedEditorView::didMoveToSuperview() {
    View::didMoveToSuperview();
    registerEditor();
}

QRegion EmbeddedEditorView::visibleEditorRegion() const {
    auto *host = hostView();
    if (!host) return {};
    const double hh = host->height();
    Rect visible = convertRectToView(editorRect(), nullptr);
    std::vector<Rect> covers;
    const View *child = this;
    for (auto parent = superview(); parent; child = parent.get(), parent = parent->superview()) {
        if (parent->isHidden()) return {};
        if (parent->clipsToBounds())
            visible = visible.intersection(parent->convertRectToView(parent->bounds(), nullptr));
        const auto &subs = parent->subviews();
        auto it = std::find_if(subs.begin(), subs.end(), [&](const ViewRef &v) { return v.get() == child; });
        for (++it; it < subs.end(); ++it)
            if (drawsSomething(**it)) covers.push_back((*it)->convertRectToView((*it)->bounds(), nullptr));
    }
    if (isHidden() || visible.isEmpty()) return {};
    QRegion region(toQt(visible, hh));
    for (const Rect &c : covers)
        region -= QRegion(toQt(c, hh));
    return region;
}

void EmbeddedEditorView::placeEditor(HostView &host) {
    QWidget *w = editorWidget();
    if (!w) return;
    bool refocus = false;
    if (w->parentWidget() != &host) {
        // Reparenting drops the keyboard focus: an editor made first responder before its
        // first placement (a window focusing its text on showing) keeps it.
        refocus = w->hasFocus() || w->window()->focusWidget() == w;
        w->setParent(&host);
    }
    const QRegion region = visibleEditorRegion();
    if (region.isEmpty()) {
        w->hide();
        if (refocus) w->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QRect geometry = toQt(convertRectToView(editorRect(), nullptr), host.height());
    w->setGeometry(geometry);
    w->setMask(region.translated(-geometry.topLeft()));
    w->show();
    if (refocus) w->setFocus(Qt::OtherFocusReason);
}

void EmbeddedEditorView::placeEditors(HostView &host) {
    auto &list = registry();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &w) { return w.expired(); }),
               list.end());
    const auto copy = list;
    for (auto &weak : copy) {
        auto v = std::static_pointer_cast<EmbeddedEditorView>(weak.lock());
        if (!v) continue;
        if (v->hostView() == &host)
            v->placeEditor(host);
        else if (QWidget *w = v->editorWidget(); w && w->parentWidget() == &host)
            w->hide(); // left this host's tree
    }
    // An editor made first responder before it came into this host takes the focus now.
    focusFirstResponderEditor(host);
}

bool EmbeddedEditorView::becomeFirstResponder() {
    // An editor not yet adopted by the host would take the focus in a window of its
    // own: it is placed first (placement gives the focus later when it is hidden now).
    auto *host = hostView();
    QWidget *w = editorWidget();
    if (!host || !w) return true;
    if (w->parentWidget() != host) placeEditor(*host);
    if (w->parentWidget() == host && !w->isHidden()) giveFocus(*w);
    return true;
}

void EmbeddedEditorView::editorDidTakeFocus() {
    if (givingFocus) return; // the focus becomeFirstResponder or placement gave
    if (auto *host = hostView())
        if (host->firstResponder().get() != this) host->makeFirstResponder(sharedView());
}

bool EmbeddedEditorView::routeKeyToToolkit(QKeyEvent *qe) {
    auto e = QtEventTranslator::keyEvent(*qe);
    if (auto w = window()) e->setWindow(w);
    return performKeyEquivalent(*e);
}

} // namespace toolkit
