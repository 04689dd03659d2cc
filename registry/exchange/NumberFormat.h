#pragma once

#include <QString>
#include <QStringView>

namespace registry {

// A number as a spreadsheet in a Russian office shows it in a cell of the XLSX number format
// formatCode: General (integers whole up to 15 digits, otherwise 15 significant digits),
// digit patterns with literal text ("00000", "#,##0.00", "+7 000 000-00-00"), percentages,
// scientific notation, and dates and times (serial days since 1899-12-30, or 1904-01-01 in a
// workbook that says so). A decimal comma and a no-break space between thousands, as the
// Russian locale has them. A code longer than spreadsheets let one be (255 characters) is none
// they made: the number shows as General.
QString shownNumber(double value, QStringView formatCode, bool date1904 = false);

} // namespace registry
