// The controls' tests need a GUI application; they run on the offscreen platform.
#include "plataforma/ui/dialogservice.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // No dialog may wait for a person: anything reported is answered from an empty script.
    ui::DialogService::instance().setScript({});
    return RUN_ALL_TESTS();
}
