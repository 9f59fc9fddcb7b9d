// The application's style: the platform's own, with the menu bar's overflow icon made only when
// it is first used (so that the start does not load Qt's image format plugins for it).
#include "forms/Forms.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ProgramStyle, IsThePlatformsStyleWithTheSameOverflowIcon) {
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    ASSERT_FALSE(proxy->baseStyle()->name().isEmpty());
    std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
    const QIcon deferred = proxy->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon made = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(made.isNull());
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(deferred.availableSizes(), made.availableSizes());
    const QImage a = deferred.pixmap(QSize(16, 16)).toImage();
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a, made.pixmap(QSize(16, 16)).toImage());
    // Other icons come from the style unchanged.
    EXPECT_EQ(proxy->standardIcon(QStyle::SP_DialogOkButton).availableSizes(),
              plain->standardIcon(QStyle::SP_DialogOkButton).availableSizes());
}

} // namespace
