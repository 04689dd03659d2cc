#include "app/Application.h"
#include "store/NumericLocale.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The program takes nothing from its command line: Qt is handed the program's own name
    // alone, so its options (-reverse, -platform, -qwindowtitle...) change nothing either.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argv[0], nullptr}; // argv[0] is null when argc is 0
    QApplication qtApplication(qtArgc, qtArgv);
    keepNumericLocaleC();
    Application application;
    return application.run();
}
