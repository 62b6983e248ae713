#include "KQStatusListViewController.h"

const char *const KQStatusListViewController::kStatusActionProperty = "statusAction";

KQStatusListViewController::~KQStatusListViewController() = default;
