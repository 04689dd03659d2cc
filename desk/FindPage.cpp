#include "FindPage.h"

#include "Desk.h"

FindPage::FindPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
