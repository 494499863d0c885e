// The machine speaks the C locale here, as a bare server or container does:
// the programs' application object must speak Spanish all the same.
#include "plataforma/ui/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before Qt reads the machine's locale (at the application object).
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    qunsetenv("LANGUAGE");
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
