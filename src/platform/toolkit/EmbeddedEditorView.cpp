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
    if (w->parentWidget() != &host) w->setParent(&host);
    const QRegion region = visibleEditorRegion();
    if (region.isEmpty()) {
        w->hide();
        return;
    }
    const QRect geometry = toQt(convertRectToView(editorRect(), nullptr), host.height());
    w->setGeometry(geometry);
    w->setMask(region.translated(-geometry.topLeft()));
    w->show();
    // An editor made first responder before it came into this host takes the focus now.
    focusEditorIfFirstResponder();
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
}

bool EmbeddedEditorView::becomeFirstResponder() {
    // An editor not yet adopted by the host would take the focus in a window of its
    // own: it is placed first (placement gives the focus later when it is hidden now).
    auto *host = hostView();
    QWidget *w = editorWidget();
    if (!host || !w) return true;
    if (w->parentWidget() != host) placeEditor(*host);
    if (w->parentWidget() == host && !w->isHidden()) {
        becoming_ = true;
        w->setFocus(Qt::OtherFocusReason);
        becoming_ = false;
    }
    return true;
}

bool EmbeddedEditorView::resignFirstResponder() {
    // Keys typed next go to the host, and from there to the new first responder.
    auto *host = hostView();
    QWidget *w = editorWidget();
    if (host && w && w->parentWidget() == host &&
        (w->hasFocus() || host->QWidget::window()->focusWidget() == w))
        host->setFocus(Qt::OtherFocusReason);
    return true;
}

void EmbeddedEditorView::focusEditorIfFirstResponder() {
    auto *host = hostView();
    if (!host || host->firstResponder().get() != this) return;
    QWidget *w = editorWidget();
    if (!w || w->parentWidget() != host || w->isHidden() || !w->isEnabled()) return;
    if (w->hasFocus() || (!host->isActiveWindow() && host->QWidget::window()->focusWidget() == w)) return;
    becoming_ = true;
    w->setFocus(Qt::OtherFocusReason);
    becoming_ = false;
}

void EmbeddedEditorView::editorDidTakeFocus() {
    if (becoming_) return;
    if (auto *host = hostView())
        if (host->firstResponder().get() != this) host->makeFirstResponder(sharedView());
}

bool EmbeddedEditorView::routeKeyToToolkit(QKeyEvent *qe) {
    auto e = QtEventTranslator::keyEvent(*qe);
    if (auto w = window()) e->setWindow(w);
    return performKeyEquivalent(*e);
}

} // namespace toolkit
