#pragma once

#include "IndexPath.h"

class PMStatusItemMenuView;

// Hears the rows clicked in the status menu.
class PMStatusItemMenuViewDelegate {
public:
    virtual ~PMStatusItemMenuViewDelegate() = default;
    virtual void menuViewDidClickRowAtIndexPath(PMStatusItemMenuView &menuView,
                                                const toolkit::IndexPath &indexPath) = 0;
};
