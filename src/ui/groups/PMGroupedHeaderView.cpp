#include "PMGroupedHeaderView.h"
