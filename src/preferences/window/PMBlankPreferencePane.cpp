#include "PMBlankPreferencePane.h"

#include "LocalizedStrings.h"

PMBlankPreferencePane::PMBlankPreferencePane(QString identifier, QString label, QString themeIcon,
                                             QString bundledIcon)
    : identifier_(std::move(identifier)), label_(foundation::localized(label)),
      themeIcon_(std::move(themeIcon)), bundledIcon_(std::move(bundledIcon)),
      view_(std::make_unique<QWidget>()) {
    view_->setObjectName(identifier_);
}

QIcon PMBlankPreferencePane::toolbarItemImage() const {
    return PMPreferencePaneIcon(themeIcon_, bundledIcon_, label_);
}
