#include "store/NumericLocale.h"

#include <clocale>

void keepNumericLocaleC()
{
    std::setlocale(LC_NUMERIC, "C");
}
