#pragma once

#include <QByteArrayView>

// Takes `bytes` as a table file given to lorven-table and runs every command that only reads
// it: show, export as CSV (UTF-8 and windows-1251) and as XLSX, find, check and the printed
// list. A damaged or hostile file may be refused with RegistryError; that is an answer. Any
// other failure leaves as an exception. Needs a QGuiApplication (the printout's fonts). Works
// in a private temporary directory.
void runReadingCommands(QByteArrayView bytes);
