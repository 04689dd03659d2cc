#include "RegistryPage.h"

#include "Desk.h"

RegistryPage::RegistryPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
