#include "CheckPage.h"

#include "Desk.h"

CheckPage::CheckPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
