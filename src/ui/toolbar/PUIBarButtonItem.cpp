/*
 * Builds an item in one of three forms: a title or an image, each with a target and action, or a
 * custom view alone, which leaves the other members empty.
 */
#include "PUIBarButtonItem.h"

PUIBarButtonItem::PUIBarButtonItem(const QString &title, std::weak_ptr<foundation::Object> target,
                                   Action action)
    : title_(title), target_(std::move(target)), action_(std::move(action)) {}

PUIBarButtonItem::PUIBarButtonItem(toolkit::ImageRef image, std::weak_ptr<foundation::Object> target,
                                   Action action)
    : image_(std::move(image)), target_(std::move(target)), action_(std::move(action)) {}

PUIBarButtonItem::PUIBarButtonItem(std::shared_ptr<toolkit::View> customView)
    : customView_(std::move(customView)) {}
