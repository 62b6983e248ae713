#pragma once

// A pane whose view is still empty: only its identifier, picture and label.

#include "PMPreferencePane.h"

#include <QWidget>

#include <memory>

class PMBlankPreferencePane : public PMPreferencePane {
public:
    PMBlankPreferencePane(QString identifier, QString label, QString themeIcon, QString bundledIcon);
    QString identifier() const override { return identifier_; }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return label_; }
    QWidget *view() override { return view_.get(); }

private:
    QString identifier_, label_, themeIcon_, bundledIcon_;
    std::unique_ptr<QWidget> view_;
};
