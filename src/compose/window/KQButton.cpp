#include "KQButton.h"

#include "ContextMenuPresenter.h"
#include "Event.h"

void KQButton::mouseDown(const toolkit::Event &e) {
    const auto shown = hasAction_ ? nullptr : menu();
    if (!shown) {
        toolkit::Button::mouseDown(e);
        return;
    }
    // Items validate themselves (their enabled state follows their owner).
    emit shown->aboutToShow();
    toolkit::ContextMenuPresenter::popUpMenu(shown, *this, foundation::Point(0, 0));
}
