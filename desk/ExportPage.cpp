#include "ExportPage.h"

#include "Desk.h"

ExportPage::ExportPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
