#include "desk/ExportPage.h"

#include "desk/Desk.h"
#include "desk/NoRegistry.h"
#include "desk/TaskPanel.h"
#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/XlsxExport.h"
#include "ui/kit/EventEntry.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ExportPage::ExportPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_xlsx(new QRadioButton(QStringLiteral("Кни&га Excel (XLSX)"), this)),
      m_csv(new QRadioButton(QStringLiteral("Текст с разде&лителями (CSV)"), this)),
      m_header(new QComboBox(this)),
      m_csvOptions(new QGroupBox(QStringLiteral("Настройки CSV"), this)),
      m_encoding(new QComboBox(m_csvOptions)), m_delimiter(new QComboBox(m_csvOptions)),
      m_export(new QPushButton(QStringLiteral("В&ыгрузить…"), this)),
      m_panel(new TaskPanel(desk, this))
{
    auto* intro = new QLabel(QStringLiteral("Все организации реестра — в файл, который открывает "
                                            "Excel или другая программа электронных таблиц."),
                             this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);

    auto* format = new QGroupBox(QStringLiteral("Формат файла"), this);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addWidget(m_xlsx);
    formatLayout->addWidget(m_csv);
    m_xlsx->setChecked(true);

    m_header->setObjectName(QStringLiteral("header"));
    m_header->addItem(QStringLiteral("Названия по-русски"),
                      QVariant::fromValue(static_cast<int>(ColumnHeader::Russian)));
    m_header->addItem(QStringLiteral("Имена полей (Name, Adress…)"),
                      QVariant::fromValue(static_cast<int>(ColumnHeader::Fields)));

    m_encoding->setObjectName(QStringLiteral("encoding"));
    m_encoding->addItem(QStringLiteral("UTF-8"), static_cast<int>(registry::CsvEncoding::Utf8));
    m_encoding->addItem(QStringLiteral("windows-1251 (для старых программ)"),
                        static_cast<int>(registry::CsvEncoding::Windows1251));
    m_delimiter->setObjectName(QStringLiteral("delimiter"));
    m_delimiter->addItem(QStringLiteral("Точка с запятой ( ; )"), QString(u';'));
    m_delimiter->addItem(QStringLiteral("Запятая ( , )"), QString(u','));
    m_delimiter->addItem(QStringLiteral("Табуляция"), QString(u'\t'));
    auto* csvLayout = new QFormLayout(m_csvOptions);
    csvLayout->addRow(QStringLiteral("Код&ировка:"), m_encoding);
    csvLayout->addRow(QStringLiteral("Разделитель:"), m_delimiter);
    m_csvOptions->setEnabled(false);
    connect(m_csv, &QRadioButton::toggled, m_csvOptions, &QGroupBox::setEnabled);

    auto* headerRow = new QFormLayout;
    headerRow->addRow(QStringLiteral("Заголовки стол&бцов:"), m_header);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_export);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(format);
    layout->addLayout(headerRow);
    layout->addWidget(m_csvOptions);
    layout->addLayout(buttons);
    layout->addWidget(m_panel);
    layout->addStretch(1);

    m_noRegistry = new NoRegistry(desk, *this);
    m_noRegistry->guard(m_export);
    layout->insertWidget(0, m_noRegistry);
    kit::connectEvent(m_export, &QPushButton::clicked, this, &ExportPage::exportRegistry);
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, [this, format](bool running) {
        for (QWidget* input : {static_cast<QWidget*>(format), static_cast<QWidget*>(m_header),
                               static_cast<QWidget*>(m_export)}) {
            input->setEnabled(!running);
        }
        m_csvOptions->setEnabled(!running && m_csv->isChecked());
    });
}

void ExportPage::exportRegistry()
{
    if (!m_noRegistry->check()) {
        return; // nothing to export: the page says so, and asks for no file name
    }
    const bool xlsx = m_xlsx->isChecked();
    const QString suffix = xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
    // The Documents folder may not be there yet on a new account; the dialog opens in it.
    QDir().mkpath(m_desk.documentsFolder());
    QString path = m_desk.seams().chooseSaveFile(
        this, QStringLiteral("Выгрузить реестр"),
        m_desk.datedFileInDocuments(QStringLiteral("Реестр организаций"), suffix),
        xlsx ? QStringLiteral("Книга Excel (*.xlsx)") : QStringLiteral("Текст CSV (*.csv *.txt)"));
    if (path.isEmpty()) {
        return;
    }
    // A name typed without its suffix would leave a file no program claims.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += u'.' + suffix;
    }

    const auto header = static_cast<ColumnHeader>(m_header->currentData().toInt());
    registry::CsvOptions csv;
    csv.header = header;
    csv.encoding = static_cast<registry::CsvEncoding>(m_encoding->currentData().toInt());
    csv.delimiter = m_delimiter->currentData().toString().at(0);
    m_panel->start(
        QStringLiteral("Выгрузка реестра…"),
        [table = m_desk.tablePath(), path, xlsx, header, csv](registry::Progress& progress) {
            registry::OutputFile out(path, table);
            if (xlsx) {
                registry::exportXlsx(table, header, out, &progress);
            } else {
                registry::exportCsv(table, csv, out, &progress);
            }
            out.commit();
            return TaskPanel::Outcome{
                QStringLiteral("Реестр выгружен в файл:\n%1").arg(QDir::toNativeSeparators(path)),
                path};
        });
}
