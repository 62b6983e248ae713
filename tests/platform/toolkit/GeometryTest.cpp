/*
 * Checks the coordinate arithmetic of views: affine transforms, the flip between y-up rectangles
 * and Qt's y-down ones, and conversion across a tree of views and onto the screen. It ends with
 * how the tree is reordered, searched and taken apart. The tests share no state; each builds its
 * own values or views. Fixed numbers serve where the geometry is known, while the screen tests
 * derive theirs from the live screen and window.
 */
#include "QtGeometry.h"
#include "ToolkitTestSupport.h"
#include "Transform.h"
#include "View.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using namespace toolkit;
using foundation::Point;
using foundation::Rect;

namespace {

TEST(TransformTest, ConcatAppliesFirstThenSecondAndInverts) {
    // (1, 1) scales to (2, 3) and then moves to (12, 23); the other order would give (22, 63).
    const Transform t = Transform::scale(2, 3).concat(Transform::translation(10, 20));
    EXPECT_EQ(t.apply(Point(1, 1)), Point(12, 23));
    const Point back = t.inverted().apply(Point(12, 23));
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 1, 1e-9);
    const Point r = Transform::rotation(M_PI / 2).apply(Point(1, 0));
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.y, 1, 1e-9); // counter-clockwise in y-up space
    // A zero scale has no inverse, and inverted() then gives the identity.
    EXPECT_TRUE(Transform::scale(0, 0).inverted().isIdentity());
}

TEST(QtGeometryTest, TopOfContainerIsQtRowZero) {
    // A frame with y = H - h lies at the top.
    const QRectF q = QtGeometry::toQt(Rect(5, 80, 10, 20), 100);
    EXPECT_EQ(q, QRectF(5, 0, 10, 20));
    EXPECT_EQ(QtGeometry::fromQt(q, 100), Rect(5, 80, 10, 20));
    // A point has no height to subtract, so y becomes just 100 - 0.
    EXPECT_EQ(QtGeometry::toQt(Point(0, 0), 100), QPointF(0, 100));
}

TEST(QtGeometryTest, ScreenYIsMeasuredFromBottomOfPrimaryScreen) {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    const Rect r = QtGeometry::screenFromQt(QRectF(0, g.y(), 100, 50)); // at the top of the screen
    EXPECT_DOUBLE_EQ(r.maxY(), g.height());
    EXPECT_EQ(QtGeometry::screenToQt(r), QRectF(0, g.y(), 100, 50));
}

TEST(ViewGeometryTest, ConvertsBetweenViewsThroughFramesBoundsAndTransforms) {
    auto root = std::make_shared<View>(Rect(0, 0, 400, 300));
    auto a = std::make_shared<View>(Rect(100, 50, 200, 100));
    auto b = std::make_shared<View>(Rect(10, 20, 50, 40));
    root->addSubview(a);
    a->addSubview(b);
    // Frame origins add up on the way to the top: 10 + 100 and 20 + 50. Root sits at the origin,
    // so nullptr and root give the same numbers.
    EXPECT_EQ(b->convertPointToView(Point(0, 0), nullptr), Point(110, 70));
    EXPECT_EQ(b->convertPointToView(Point(1, 2), a.get()), Point(11, 22));
    EXPECT_EQ(b->convertPointFromView(Point(110, 70), root.get()), Point(0, 0));
    EXPECT_EQ(b->convertRectToView(b->bounds(), root.get()), Rect(110, 70, 50, 40));

    // Bounds origin shifts what the subviews show.
    a->setBounds(Rect(5, 5, 200, 100));
    // The bounds origin is subtracted on the way up: 110 - 5 and 70 - 5.
    EXPECT_EQ(b->convertPointToView(Point(0, 0), nullptr), Point(105, 65));

    // A transform pivots about the anchor point (the centre by default).
    a->setBounds(Rect(0, 0, 200, 100));
    a->setTransform(Transform::scale(2, 2));
    const Point p = a->convertPointToView(Point(100, 50), nullptr); // the centre stays
    EXPECT_NEAR(p.x, 200, 1e-9);
    EXPECT_NEAR(p.y, 100, 1e-9);
    // The corner lies (100, 50) from the centre; doubled, that is (200, 100), which takes it from
    // the centre at (200, 100) to root's origin.
    const Point corner = a->convertPointToView(Point(0, 0), nullptr);
    EXPECT_NEAR(corner.x, 0, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
}

TEST(ViewGeometryTest, FrameOnScreenAddsTheHostOriginInYUpScreenCoordinates) {
    HostView host;
    host.setGeometry(100, 50, 400, 300);
    host.show();
    auto v = std::make_shared<View>(Rect(10, 20, 30, 40));
    host.rootView()->addSubview(v);
    const double screenBottom = QtGeometry::primaryScreenBottom();
    // Qt's y runs down, so the bottom-left corner of the 300-high host is at y 300. Asking the
    // host keeps the expectation right wherever the window really stands.
    const QPoint qtBottomLeft = host.mapToGlobal(QPoint(0, 300));
    const Rect f = v->frameOnScreen();
    EXPECT_DOUBLE_EQ(f.x(), qtBottomLeft.x() + 10);
    EXPECT_DOUBLE_EQ(f.y(), screenBottom - qtBottomLeft.y() + 20);
    EXPECT_EQ(f.size, foundation::Size(30, 40));
}

TEST(ViewHierarchyTest, TagsOrderAndClassSearch) {
    auto root = std::make_shared<View>();
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    auto c = std::make_shared<View>();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    root->addSubview(a);
    root->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(root->viewWithTag(3), c);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
    // Subviews are listed back to front: (a, b) becomes (b, a), and sending a back restores (a,
    // b).
    root->bringSubviewToFront(*a);
    EXPECT_EQ(root->subviews().back(), a);
    root->sendSubviewToBack(*a);
    EXPECT_EQ(root->subviews().front(), a);
    // Adding to another superview moves the view.
    a->addSubview(c);
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(c->superview(), a);
    // The search starts above c, which is a View itself.
    EXPECT_EQ(c->closestSuperviewOfClass<View>(), a);
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
}

} // namespace
