/*
 * Lets a tab bar report a picked tab and ask for its icon names.
 */
#pragma once

#include <QString>

#include <cstdint>

class KQUITabBar;

class KQUITabBarDelegate {
public:
    virtual ~KQUITabBarDelegate() = default;
    virtual void tabBarDidSelectTab(KQUITabBar &tabBar, int64_t index) = 0;
    virtual QString tabBarImageNameForTabAtIndex(KQUITabBar &tabBar, int64_t index) = 0;
};
