/*
 * Checks which URL the viewer loads for a picture, given the preference for originals and the URLs
 * the picture carries. Each row of the table sets the shared preference, fills a new picture and
 * compares the chosen URL with the expected one.
 */
#include "PliroPictureViewerAdditions.h"

#include "PMUserPreferences.h"
#include "PliroPicture.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. An empty URL means that the setter is not called, and the name becomes
// part of the test's name.
struct Case {
    const char *name;
    bool original;
    const char *thumb, *middle, *large;
    const char *expected;
};

class PreferredLoadURL : public ::testing::TestWithParam<Case> {};

TEST_P(PreferredLoadURL, ChoosesByThePreference) {
    const Case &c = GetParam();
    // The preferences are shared by the whole process, so they are reset before each case sets its
    // own value.
    PMUserPreferences::resetSharedForTests();
    PMUserPreferences::sharedPreferences()->setViewOriginalPictureByDefault(c.original);
    PliroPicture p;
    // Unset URLs stay null, so the model derives them.
    if (*c.thumb) p.setThumbnailImage(QString::fromUtf8(c.thumb));
    if (*c.middle) p.setMiddleImage(QString::fromUtf8(c.middle));
    if (*c.large) p.setOriginalImage(QString::fromUtf8(c.large));
    EXPECT_EQ(PliroPictureViewerAdditions::preferredLoadURL(p), QString::fromUtf8(c.expected));
}

// The derived cases expect the thumbnail's path segment to be replaced: /thumbnail/a.jpg becomes
// /large/a.jpg with the preference on and /bmiddle/a.jpg with it off. With the preference on and
// just a middle URL, that one is used. GoogleTest wants names that are unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, PreferredLoadURL,
                         ::testing::Values(Case{"OriginalWhenAsked", true, "http://h/thumbnail/a.jpg",
                                                "http://h/m.jpg", "http://h/o.jpg", "http://h/o.jpg"},
                                           Case{"OriginalDerivedFromTheThumbnail", true,
                                                "http://h/thumbnail/a.jpg", "", "", "http://h/large/a.jpg"},
                                           Case{"MiddleByDefault", false, "http://h/thumbnail/a.jpg",
                                                "http://h/m.jpg", "http://h/o.jpg", "http://h/m.jpg"},
                                           Case{"MiddleDerivedFromTheThumbnail", false,
                                                "http://h/thumbnail/a.jpg", "", "", "http://h/bmiddle/a.jpg"},
                                           Case{"OriginalAskedButOnlyAMiddle", true, "", "http://h/m.jpg", "",
                                                "http://h/m.jpg"},
                                           Case{"NothingAtAll", true, "", "", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
