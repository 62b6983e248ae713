#include "KQButton.h"

#include "ContextMenuPresenter.h"
#include "Event.h"

void KQButton::mouseDown(const toolkit::Event &e) {
    if (hasAction_ || !menu_) {
        toolkit::Button::mouseDown(e);
        return;
    }
    // Items validate themselves (their enabled state follows their owner).
    emit menu_->aboutToShow();
    toolkit::ContextMenuPresenter::popUpMenu(menu_, *this, foundation::Point(0, 0));
}
