/*
 * Gathers the recognizers from a view up to the root, offers them an event and reports whether the
 * event should stop there. It also resolves a view's column identifier through its controller and
 * keeps the result as an attachment on the view.
 */
#include "PUIViewAdditions.h"

#include "PUIView.h"
#include "PUIViewController.h"
#include "PUIViewHierarchy.h"

namespace {
const foundation::AttachmentKey kColumnIdentifierKey{"pui_column_identifier"};
}

std::vector<std::shared_ptr<PUIGestureRecognizer>>
PUIViewAdditions::responderGestureRecognizers(const toolkit::View &view) {
    std::vector<std::shared_ptr<PUIGestureRecognizer>> all;
    auto add = [&](const toolkit::View &v) {
        // A plain toolkit view adds nothing, but the walk goes on past it.
        if (auto *p = dynamic_cast<const PUIView *>(&v)) {
            const auto rs = p->gestureRecognizers();
            all.insert(all.end(), rs.begin(), rs.end());
        }
    };
    add(view);
    for (auto s = view.superview(); s; s = s->superview())
        add(*s);
    return all;
}

bool PUIViewAdditions::recognizeEvent(const toolkit::View &view, const toolkit::Event &e,
                                      PUIGestureSelector selector) {
    bool handled = false;
    // A copy: actions may attach or detach recognizers.
    for (const auto &r : responderGestureRecognizers(view)) {
        const std::optional<bool> consumed = r->receive(selector, e);
        if (!consumed) continue;
        // Handling does not end the loop, so the recognizers further up hear the event too. The
        // state is read after receive: a pan that has just ended returns true but is no longer
        // started, so without cancelsEvent its last event travels on.
        if ((*consumed && r->cancelsEvent()) || r->recognizeStarted()) handled = true;
    }
    return handled;
}

void PUIViewAdditions::swipeWithEvent(toolkit::View &view, const toolkit::Event &e) {
    if (recognizeEvent(view, e, PUIGestureSelector::Swipe)) return;
    if (auto s = view.superview()) s->swipeWithEvent(e);
}

QString PUIViewAdditions::columnIdentifier(toolkit::View &view) {
    if (auto box = view.attachmentAs<foundation::Box<QString>>(kColumnIdentifierKey)) return box->value();
    auto controller =
        std::dynamic_pointer_cast<PUIViewController>(PUIViewHierarchy::firstAvailableViewController(view));
    if (!controller) return QString();
    const QString found = controller->columnIdentifier();
    // From now on the kept value answers, even if the controller's identifier changes later. A
    // null result keeps nothing, so the next call searches again.
    setColumnIdentifier(view, found);
    return found;
}

void PUIViewAdditions::setColumnIdentifier(toolkit::View &view, const QString &identifier) {
    // Only null removes; an empty string that is not null is kept as an identifier.
    if (identifier.isNull())
        view.removeAttachment(kColumnIdentifierKey);
    else
        view.setAttachment(kColumnIdentifierKey, foundation::Box<QString>::make(identifier), true);
}
