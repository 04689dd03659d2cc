#pragma once

// The files the programs write (XLSX, CSV, PDF) spell their numbers one way whatever the user's
// locale. The application object sets the C library's locale from the environment, and a
// writer that formats through it (libxlsxwriter's printf) would then write "0,7" under a
// Russian locale, which no reader of the file takes for a number. Every program calls this
// once its application object is made, before it writes anything: LC_NUMERIC back to "C", the
// rest of the locale as the environment has it.
void keepNumericLocaleC();
