/*
 * Checks the version record field by field and by key, and checks the printer list against the
 * default printer and the existence test.
 */
#include "plataforma/sistema/printers.h"
#include "plataforma/sistema/version.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, FileVersionComesFromTheBuildInFourParts) {
    const sys::VersionInfo &v = sys::versionInfo();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(v.fileVersion).hasMatch())
        << v.fileVersion.toStdString();
    // A prefix is enough: the pattern above asks for four parts, and the project version may have
    // fewer.
    EXPECT_TRUE(v.fileVersion.startsWith(QStringLiteral(TARVO_PROJECT_VERSION)));
    EXPECT_FALSE(v.comments.isEmpty());
    EXPECT_EQ(v.productName, "Tarvo");
}

TEST(VersionInfo, ValuesByKey) {
    EXPECT_EQ(sys::versionValue("FileVersion"), sys::versionInfo().fileVersion);
    EXPECT_EQ(sys::versionValue("comments"), sys::versionInfo().comments);
    EXPECT_EQ(sys::versionValue("ProductName"), QStringLiteral("Tarvo"));
    // An unknown key and an empty one give no value at all, not an empty string.
    EXPECT_FALSE(sys::versionValue("NoExiste").has_value());
    EXPECT_FALSE(sys::versionValue("").has_value());
}

TEST(Printers, TheDefaultIsOneOfThePrinters) {
    const QString def = sys::defaultPrinterName();
    // No default printer is a valid answer, so a machine without printers passes.
    if (!def.isEmpty()) {
        EXPECT_TRUE(sys::printerNames().contains(def));
    }
    for (const QString &name : sys::printerNames()) EXPECT_TRUE(sys::printerExists(name));
    EXPECT_FALSE(sys::printerExists(""));
    EXPECT_FALSE(sys::printerExists("Impresora que no existe 0x1f"));
}

}  // namespace
