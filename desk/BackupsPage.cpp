#include "BackupsPage.h"

#include "Desk.h"

BackupsPage::BackupsPage(Desk& desk, QWidget* parent) : QWidget(parent), m_desk(desk) {}
