#include "PrintPage.h"

#include "Desk.h"

PrintPage::PrintPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
