#include "ImportPage.h"

#include "Desk.h"

ImportPage::ImportPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
