/*
 * Brings a table file's rows into the registry in three background tasks run through one
 * TaskPanel: reading the file into a survey, seeking rows the registry already holds, and loading.
 * m_task names the task under way, and taskEnded takes its result over and decides what follows.
 * The survey, the field chosen for each column and the duplicates found are the shared state;
 * judge turns them into the problem list, the note and whether Load may be pressed. A change of
 * field or mend calls forgetDuplicates before judge, and a change of file, sheet or header row
 * starts again from read. Load seeks duplicates first and adds records only when none are found or
 * it is pressed again.
 */
#include "desk/ImportPage.h"

#include "desk/Desk.h"
#include "desk/NoRegistry.h"
#include "desk/TaskPanel.h"
#include "registry/safety/Backup.h"
#include "text/Characters.h"
#include "ui/kit/EventEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// A value as much of it as `most` characters, or cut there with "…".
QString shownPart(const QString& value, qsizetype most)
{
    // Measured and cut by the same helpers, so both count in one unit. The "…" comes on top of the
    // limit: with most = 5, "Ромашка" (7 letters) becomes "Ромаш…", while a value of exactly 5 is
    // returned whole.
    if (characters::count(value) <= most) {
        return value;
    }
    return characters::cut(value, most) + u'…';
}

// The settings' key of the fields chosen for a header: its titles, in their order, hashed, so
// that any header makes a key the settings file can hold.
// Why a row is taken for a record the registry holds, in words.
QString duplicateReasonText(const registry::RegistryMatch& match)
{
    // The INN and telephone answers quote the value that matched. NameAndAddress has no single
    // value to quote, so it leaves the switch for the general wording at the end.
    switch (match.reason) {
    case registry::DuplicateReason::Inn:
        return QStringLiteral("тот же ИНН %1").arg(match.inn);
    case registry::DuplicateReason::Telephone:
        return QStringLiteral("тот же телефон %1").arg(match.telephone);
    case registry::DuplicateReason::NameAndAddress:
        break;
    }
    return QStringLiteral("то же название по тому же адресу");
}

// Keys the remembered field choice by the header's titles and not by the file's name, so another
// file with the same columns finds it again. The same titles in another order, or one title
// changed by a space, give another key.
QString mappingKey(const QStringList& titles)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& title : titles) {
        const QByteArray utf8 = title.toUtf8();
        // Each title goes in behind its length in bytes, so that where one ends and the next
        // begins counts too: "ab", "c" is hashed as 2:ab1:c and "a", "bc" as 1:a2:bc. Joined bare,
        // both would be abc and share one key.
        hash.addData(QByteArray::number(utf8.size()) + ':' + utf8);
    }
    return QStringLiteral("importFields/") + QString::fromLatin1(hash.result().toHex());
}

} // namespace

// The two combo boxes are made as children of their row widgets, so the class has to declare
// m_sheetRow and m_headerRowRow before m_sheet and m_headerRow: members are initialized in the
// order of declaration, whatever the order here. The parts that depend on a file start hidden, and
// Load starts disabled until judge allows it.
ImportPage::ImportPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_choose(new QPushButton(QStringLiteral("Выбрать фай&л…"), this)), m_file(plainLabel(this)),
      m_sheetRow(new QWidget(this)), m_sheet(new QComboBox(m_sheetRow)),
      m_headerRowRow(new QWidget(this)), m_headerRow(new QComboBox(m_headerRowRow)),
      m_hidden(plainLabel(this)), m_sheetsLeft(plainLabel(this)), m_preview(new QTableWidget(this)),
      m_columnsLeft(plainLabel(this)), m_cell(new QPlainTextEdit(this)), m_count(plainLabel(this)),
      m_remembered(plainLabel(this)), m_problemsTitle(plainLabel(this)),
      m_problems(new QListWidget(this)),
      m_spaceLineBreaks(new QCheckBox(
          QStringLiteral("За&менить переводы строк пробелами в однострочных полях"), this)),
      m_cutLong(new QCheckBox(QStringLiteral("О&брезать до 50 символов значения, которые длиннее"),
                              this)),
      m_notesTitle(plainLabel(this)), m_notes(new QListWidget(this)),
      m_duplicatesTitle(plainLabel(this)), m_duplicates(new QListWidget(this)),
      m_skipDuplicates(new QCheckBox(QStringLiteral("Не загру&жать эти строки"), this)),
      m_note(plainLabel(this)), m_load(new QPushButton(QStringLiteral("За&грузить"), this)),
      m_panel(new TaskPanel(desk, this))
{
    auto* intro = plainLabel(this);
    intro->setText(QStringLiteral(
        "Добавляет в реестр организации из таблицы XLSX, ODS или CSV. Строка заголовков "
        "столбцов находится сама, под заглавием и пустыми строками; можно выбрать и другую. Над "
        "каждым столбцом выберите поле реестра, в которое он пойдёт. Перед загрузкой делается "
        "резервная копия; загружаются все записи или ни одной."));
    m_choose->setObjectName(QStringLiteral("chooseFile"));
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_headerRow->setObjectName(QStringLiteral("headerRow"));
    m_hidden->setObjectName(QStringLiteral("hiddenRows"));
    m_notes->setObjectName(QStringLiteral("noteColumns"));
    m_notesTitle->setText(QStringLiteral("Столбцы без поля, которые можно добавить в «Примечания» "
                                         "строками «Заголовок: значение»:"));
    // Label and combo sit in a row widget of their own, so showFinds can show or hide both at once
    // through the row.
    for (auto [row, label, combo] :
         {std::tuple{m_sheetRow, QStringLiteral("Лист:"), m_sheet},
          std::tuple{m_headerRowRow, QStringLiteral("Строка заголовков:"), m_headerRow}}) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(label, row));
        line->addWidget(combo, 1);
        // The width follows the 40 characters asked for below and not the longest entry; header
        // rows offered as text can be long and would otherwise stretch the page.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(40);
        row->hide();
    }
    m_hidden->hide();
    m_sheetsLeft->setObjectName(QStringLiteral("sheetsLeft"));
    m_sheetsLeft->hide();
    m_notesTitle->hide();
    m_notes->hide();
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setWordWrap(false);
    m_columnsLeft->setObjectName(QStringLiteral("columnsLeft"));
    m_columnsLeft->hide();
    m_cell->setObjectName(QStringLiteral("cell"));
    m_cell->setReadOnly(true);
    m_cell->setPlaceholderText(
        QStringLiteral("Щёлкните ячейку, чтобы увидеть её значение целиком."));
    m_cell->setMaximumHeight(80);
    m_cell->hide();
    m_count->setObjectName(QStringLiteral("count"));
    m_remembered->setObjectName(QStringLiteral("remembered"));
    m_remembered->setText(QStringLiteral("Поля выбраны, как в прошлый раз для файла с такими же "
                                         "заголовками столбцов."));
    m_remembered->hide();
    m_problems->setObjectName(QStringLiteral("problems"));
    m_spaceLineBreaks->setObjectName(QStringLiteral("spaceLineBreaks"));
    m_cutLong->setObjectName(QStringLiteral("cutLong"));
    m_spaceLineBreaks->hide();
    m_cutLong->hide();
    m_duplicates->setObjectName(QStringLiteral("duplicates"));
    m_skipDuplicates->setObjectName(QStringLiteral("skipDuplicates"));
    m_duplicatesTitle->hide();
    m_duplicates->hide();
    m_skipDuplicates->hide();
    m_note->setObjectName(QStringLiteral("note"));
    m_load->setObjectName(QStringLiteral("load"));
    m_load->setEnabled(false);
    m_preview->hide();
    m_problemsTitle->hide();
    m_problems->hide();

    auto* file = new QHBoxLayout;
    file->addWidget(m_choose);
    file->addWidget(m_file, 1);
    auto* loading = new QHBoxLayout;
    loading->addWidget(m_load);
    loading->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(file);
    layout->addWidget(m_sheetRow);
    layout->addWidget(m_headerRowRow);
    layout->addWidget(m_sheetsLeft);
    layout->addWidget(m_preview, 3);
    layout->addWidget(m_columnsLeft);
    layout->addWidget(m_cell);
    layout->addWidget(m_hidden);
    layout->addWidget(m_count);
    layout->addWidget(m_remembered);
    layout->addWidget(m_problemsTitle);
    layout->addWidget(m_problems, 1);
    layout->addWidget(m_spaceLineBreaks);
    layout->addWidget(m_cutLong);
    layout->addWidget(m_notesTitle);
    layout->addWidget(m_notes);
    layout->addWidget(m_duplicatesTitle);
    layout->addWidget(m_duplicates, 1);
    layout->addWidget(m_skipDuplicates);
    layout->addWidget(m_note);
    layout->addLayout(loading);
    layout->addWidget(m_panel);
    layout->addStretch(0);

    NoRegistry::atTop(desk, *this, {m_choose});
    kit::connectEvent(m_choose, &QPushButton::clicked, this, &ImportPage::chooseFile);
    kit::connectEvent(m_load, &QPushButton::clicked, this, &ImportPage::load);
    kit::connectEvent(m_preview, &QTableWidget::cellClicked, this, &ImportPage::showCell);
    // activated comes only from the user's own choice, not from setCurrentIndex. showFinds fills
    // and sets both combos after each reading, and with currentIndexChanged that would start
    // another reading.
    kit::connectEvent(m_sheet, &QComboBox::activated, this, &ImportPage::chooseSheet);
    kit::connectEvent(m_headerRow, &QComboBox::activated, this, &ImportPage::chooseHeaderRow);
    // A mend changes the values that would be loaded, so duplicates sought under the old setting
    // no longer hold. They are forgotten first because judge looks at m_found to pick its note.
    const auto mendChanged = [this] {
        forgetDuplicates();
        judge();
    };
    kit::connectEvent(m_spaceLineBreaks, &QCheckBox::clicked, this, mendChanged);
    kit::connectEvent(m_cutLong, &QCheckBox::clicked, this, mendChanged);
    kit::connectEvent(m_panel, &TaskPanel::finished, this, &ImportPage::taskEnded);
    // What a task was started with must not change under it, so the inputs are locked while it
    // runs. Load is only switched off here and never on: whether it may be pressed again depends
    // on the survey and the fields, which is for judge to say when the task ends.
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, [this](bool running) {
        m_choose->setEnabled(!running);
        m_preview->setEnabled(!running);
        m_spaceLineBreaks->setEnabled(!running);
        m_cutLong->setEnabled(!running);
        m_sheet->setEnabled(!running);
        m_headerRow->setEnabled(!running);
        m_notes->setEnabled(!running);
        m_skipDuplicates->setEnabled(!running);
        if (running) {
            m_load->setEnabled(false);
        }
    });
}

void ImportPage::chooseFile()
{
    const QString path = m_desk.seams().chooseOpenFile(
        this, QStringLiteral("Таблица для загрузки"), m_desk.documentsFolder(),
        QStringLiteral("Таблицы (*.xlsx *.ods *.csv *.xls);;Все файлы (*)"));
    // A cancelled dialog leaves the present file, its fields and its duplicates as they were.
    if (path.isEmpty()) {
        return;
    }
    m_path = path;
    // The sheet, header row and mends chosen for the last file say nothing about this one.
    // setChecked does not emit clicked, so mendChanged does not run here against the old survey.
    m_options = {};
    m_spaceLineBreaks->setChecked(false);
    m_cutLong->setChecked(false);
    m_file->setText(QDir::toNativeSeparators(path));
    read();
}

// Starts over from m_path and m_options, which the caller must have set. All that came from the
// last reading is dropped first and the empty page shown, so that while the file is read nothing
// of the old one can be seen or loaded; showSurvey ends in judge, which turns Load off for want of
// a survey.
void ImportPage::read()
{
    m_survey.reset();
    m_fields.clear();
    m_loaded = false;
    m_remembered->hide();
    forgetDuplicates();
    showSurvey();

    // A large file takes a while to read whole: off the interface thread, with Cancel.
    m_reading = std::make_shared<std::unique_ptr<registry::ImportSurvey>>();
    // Set before the panel starts, because taskEnded knows only by m_task whose result has come.
    m_task = Task::Reading;
    // The task works on copies of the path and options and shares ownership of the box its survey
    // is put in, so it touches no member of the page. The page looks into the box only in
    // taskEnded, once the task is over.
    m_panel->start(QStringLiteral("Чтение файла…"), [path = m_path, options = m_options,
                                                     reading =
                                                         m_reading](registry::Progress& progress) {
        *reading = std::make_unique<registry::ImportSurvey>(path, kPreviewRows, &progress, options);
        return TaskPanel::Outcome{
            QStringLiteral("Файл прочитан, строк в нём: %1.").arg((*reading)->rowCount()), {}};
    });
}

void ImportPage::chooseSheet(int index)
{
    m_options.sheet = m_sheet->itemText(index);
    m_options.headerLine = 0; // found again on that sheet
    read();
}

void ImportPage::chooseHeaderRow(int index)
{
    m_options.headerLine = m_headerRow->itemData(index).toLongLong();
    read();
}

// What the file's reading found besides its rows: the sheets that hold data where there are
// several, the header's row and the rows it might be instead, the rows the sheet hides, and the
// columns that name no field, offered to the notes.
void ImportPage::showFinds()
{
    m_sheet->clear();
    m_headerRow->clear();
    m_notes->clear();
    // A single sheet with data leaves nothing to choose, so the row appears only from two up.
    m_sheetRow->setVisible(m_survey && m_survey->dataSheets().size() > 1);
    m_headerRowRow->setVisible(m_survey != nullptr);
    m_notesTitle->hide();
    m_notes->hide();
    m_hidden->hide();
    m_sheetsLeft->hide();
    if (!m_survey) {
        return;
    }
    if (const QStringList& left = m_survey->sheetsWithoutHeader(); !left.isEmpty()) {
        m_sheetsLeft->setText(QStringLiteral("Не читаются листы, на которых не найден заголовок "
                                             "с названиями полей: %1.")
                                  .arg(left.join(QStringLiteral(", "))));
        m_sheetsLeft->show();
    }
    m_sheet->addItems(m_survey->dataSheets());
    m_sheet->setCurrentIndex(static_cast<int>(m_survey->dataSheets().indexOf(m_survey->sheet())));

    // The header may be any row above the first records, or one of those shown.
    const auto offer = [this](const csv::Record& row) {
        // Empty cells are left out and line breaks inside a cell become spaces, so a row makes one
        // line in the combo: the cells "ИНН", "" and "Теле\nфон" give "ИНН | Теле фон".
        QStringList values;
        for (const QString& value : row.fields) {
            if (!value.trimmed().isEmpty()) {
                values << value.simplified();
            }
        }
        m_headerRow->addItem(QStringLiteral("%1: %2").arg(row.line).arg(
                                 shownPart(values.join(QStringLiteral(" | ")), kCellCharacters)),
                             row.line);
    };
    for (const csv::Record& row : m_survey->rowsAbove()) {
        offer(row);
    }
    offer(m_survey->header());
    // The header has just been added after the rows above it, so it is the last entry at this
    // point: three rows above put it at index 3. This has to come before the rows below the header
    // are offered.
    m_headerRow->setCurrentIndex(m_headerRow->count() - 1);
    for (const csv::Record& row : m_survey->firstRows()) {
        offer(row);
    }

    const QList<qint64>& hidden = m_survey->hiddenRows();
    if (!hidden.isEmpty()) {
        QStringList lines;
        // At most 20 numbers are written out, and "…" tells that there are more: 25 hidden rows
        // give 20 numbers and the mark, exactly 20 give no mark. The total in the text is always
        // the full count.
        for (qsizetype at = 0; at < std::min<qsizetype>(hidden.size(), 20); ++at) {
            lines << QString::number(hidden[at]);
        }
        if (hidden.size() > lines.size()) {
            lines << QStringLiteral("…");
        }
        m_hidden->setText(QStringLiteral("Скрытых строк на листе: %1 (%2); они загружаются "
                                         "вместе с остальными.")
                              .arg(hidden.size())
                              .arg(lines.join(QStringLiteral(", "))));
        m_hidden->show();
    }

    for (const registry::UnknownColumn& column : m_survey->unknownColumns()) {
        // A note line is written as title and value, so a column without a title has nothing to
        // head it. One past the preview's columns is left out too, as its values could not be seen
        // before loading.
        if (column.title.isEmpty() || column.column >= kPreviewColumns) {
            continue;
        }
        auto* item = new QListWidgetItem(shownPart(column.title, kCellCharacters));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The list skips some columns, so an item's place in it is not its column; loadOptions
        // reads the column from here.
        item->setData(Qt::UserRole, static_cast<qlonglong>(column.column));
        const QSignalBlocker quiet(m_notes);
        m_notes->addItem(item);
    }
    m_notesTitle->setVisible(m_notes->count() > 0);
    m_notes->setVisible(m_notes->count() > 0);
}

// The options for seeking and loading, built on a copy: m_options keeps only what the user chose,
// and judge relies on its sheet staying empty until one is picked. Needs a survey.
registry::ImportOptions ImportPage::loadOptions() const
{
    registry::ImportOptions options = m_options;
    // What the header was taken at, so the load reads the rows the preview showed.
    options.headerLine = m_survey->headerLine();
    options.sheet = m_survey->sheet();
    for (int at = 0; at < m_notes->count(); ++at) {
        const QListWidgetItem* item = m_notes->item(at);
        const auto column = static_cast<qsizetype>(item->data(Qt::UserRole).toLongLong());
        // A ticked column goes to the notes only while it has no field, or its value would be
        // loaded twice. The tick itself stays, so a column given a field and then set back to "не
        // загружать" goes to the notes again.
        if (item->checkState() == Qt::Checked && column < static_cast<qsizetype>(m_fields.size()) &&
            !m_fields[static_cast<std::size_t>(column)]) {
            options.noteColumns.push_back(column);
        }
    }
    return options;
}

// Takes over the result of the task that ended and moves the page on. Results are used only on
// success; after a failed reading there is no survey and the page stays empty, while a failed
// search leaves m_found unset, so the next press of Load searches again.
void ImportPage::taskEnded(bool succeeded)
{
    // Cleared before the branches run, because the seeking branch may call startLoading, which
    // sets m_task anew; cleared afterwards, it would wipe that out and the end of the loading
    // would go unnoticed.
    const Task task = std::exchange(m_task, Task::None);
    if (task == Task::Reading) {
        if (succeeded) {
            m_survey = std::move(*m_reading);
            const std::optional<registry::ColumnFields> remembered = rememberedFields();
            // The clerk's own choice for the same titles comes before the fields suggested from
            // the header.
            m_fields = remembered.value_or(m_survey->suggestedFields());
            m_remembered->setVisible(remembered.has_value());
            // Columns the preview does not lay out are not loaded: nothing goes in unseen.
            for (std::size_t column = kPreviewColumns; column < m_fields.size(); ++column) {
                m_fields[column].reset();
            }
        }
        m_reading.reset();
        showSurvey();
    } else if (task == Task::Seeking) {
        if (succeeded) {
            m_found = std::move(*m_seeking);
            showDuplicates();
        }
        m_seeking.reset();
        // m_found stays set with a count of 0, so if this loading fails, the next press of Load
        // goes straight to loading unless a field or mend was changed in between.
        if (m_found && m_found->count == 0) {
            startLoading(); // nothing to ask: the records go in
            return;
        }
        judge();
    } else if (task == Task::Loading) {
        if (succeeded) {
            // Kept until the next read, so judge holds Load off and the same file is not added
            // twice by another press. After a failed loading it stays false and Load can be tried
            // again.
            m_loaded = true;
            emit m_desk.registryChanged();
        }
        judge();
    }
}

// Lays out the whole page from m_survey, or empties it when there is none. Both ways end in judge,
// which sees to the problems, the note and Load. m_fields must already have an entry for each
// column laid out.
void ImportPage::showSurvey()
{
    m_preview->clear();
    m_preview->setVisible(m_survey != nullptr);
    m_problemsTitle->setVisible(m_survey != nullptr);
    m_cell->clear();
    m_cell->setVisible(m_survey != nullptr);
    m_columnsLeft->hide();
    // Called before the check for a survey, since it also clears the sheets, header rows and note
    // columns of the last one.
    showFinds();
    if (!m_survey) {
        m_preview->setRowCount(0);
        m_preview->setColumnCount(0);
        m_problems->clear();
        m_count->clear();
        judge();
        return;
    }
    const QStringList& titles = m_survey->header().fields;
    const QList<csv::Record>& rows = m_survey->firstRows();
    const int shownColumns = static_cast<int>(std::min<qsizetype>(titles.size(), kPreviewColumns));
    if (shownColumns < titles.size()) {
        m_columnsLeft->setText(
            QStringLiteral("Показаны столбцы 1–%1 из %2; остальные столбцы не загружаются.")
                .arg(shownColumns)
                .arg(titles.size()));
        m_columnsLeft->show();
    }
    m_preview->setColumnCount(shownColumns);
    // One row more than the records: row 0 holds the field choosers, so record n of firstRows,
    // counted from 0, stands in table row n + 1. showCell counts back the same way.
    m_preview->setRowCount(static_cast<int>(rows.size()) + 1);
    for (int column = 0; column < shownColumns; ++column) {
        const QString& title = titles[column];
        // A column with a blank title is named by its place counted from 1, so the third one reads
        // "Столбец 3".
        auto* header = new QTableWidgetItem(title.trimmed().isEmpty()
                                                ? QStringLiteral("Столбец %1").arg(column + 1)
                                                : shownPart(title, kCellCharacters));
        if (characters::count(title) > kCellCharacters) {
            header->setToolTip(shownPart(title, kTooltipCharacters));
        }
        m_preview->setHorizontalHeaderItem(column, header);
    }
    // Down the side: the field chooser's row, then each row's number in the file.
    QStringList rowTitles{QStringLiteral("Поле")};
    for (const csv::Record& row : rows) {
        rowTitles << QString::number(row.line);
    }
    m_preview->setVerticalHeaderLabels(rowTitles);

    for (int column = 0; column < m_preview->columnCount(); ++column) {
        auto* field = new QComboBox;
        // This entry takes index 0 and carries -1, which chooseField reads as no field. The fields
        // follow in order of position, so a position's index is always one higher: field 3 is at
        // index 4, and a column without a field shows index 0.
        field->addItem(QStringLiteral("не загружать"), -1);
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            field->addItem(record::fieldTitle(position), position);
        }
        const std::optional<int> chosen = m_fields[static_cast<std::size_t>(column)];
        field->setCurrentIndex(chosen ? *chosen + 1 : 0);
        kit::connectEvent(field, &QComboBox::activated, this, [this, column, field](int index) {
            chooseField(column, field->itemData(index).toInt());
        });
        m_preview->setCellWidget(0, column, field);
    }
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList& cells = rows[row].fields;
        // Rows may be shorter or longer than the header: missing cells stay without an item, and
        // cells past the last column laid out are not shown.
        for (int column = 0; column < cells.size() && column < m_preview->columnCount(); ++column) {
            auto* cell = new QTableWidgetItem(shownPart(cells[column], kCellCharacters));
            if (characters::count(cells[column]) > kCellCharacters) {
                cell->setToolTip(shownPart(cells[column], kTooltipCharacters));
            }
            m_preview->setItem(row + 1, column, cell);
        }
    }
    m_preview->resizeColumnsToContents();
    // A long memo would push the other columns out of sight.
    for (int column = 0; column < m_preview->columnCount(); ++column) {
        m_preview->setColumnWidth(column, std::min(m_preview->columnWidth(column), 300));
    }
    judge();
}

// The clicked cell's value in the detail below the preview, as the file holds it.
void ImportPage::showCell(int row, int column)
{
    if (!m_survey) {
        return;
    }
    const QList<csv::Record>& rows = m_survey->firstRows();
    // Row 0 is the choosers' row and table row 1 is the first record, so with 5 records only rows
    // 1 to 5 have a value. A row shorter than the header has none in its last columns; such clicks
    // empty the detail.
    if (row < 1 || row > rows.size() || column >= rows[row - 1].fields.size()) {
        m_cell->clear();
        return;
    }
    const QString& value = rows[row - 1].fields[column];
    const qsizetype length = characters::count(value);
    // The value is set as plain text, line breaks included, where the table shows only its
    // beginning. One over the limit is cut, and the added line gives both the part shown and the
    // full length.
    m_cell->setPlainText(length <= kDetailCharacters
                             ? value
                             : characters::cut(value, kDetailCharacters) +
                                   QStringLiteral("\n…показаны первые %1 символов из %2.")
                                       .arg(kDetailCharacters)
                                       .arg(length));
}

// Gives a column its field, or none for a negative position, keeping the rule that no two columns
// hold the same field. If column 2 holds field 0 and column 5 is given it, column 2 goes back to
// "не загружать". The choice is remembered at once, not only when the file is loaded.
void ImportPage::chooseField(int column, int position)
{
    // A field takes one column: the column that had it gives it up.
    for (std::size_t other = 0; other < m_fields.size(); ++other) {
        if (position >= 0 && static_cast<int>(other) != column && m_fields[other] == position) {
            m_fields[other].reset();
            // A chooser exists for this column: taskEnded took the fields away from those past the
            // preview, so only a column laid out can hold one.
            auto* field =
                qobject_cast<QComboBox*>(m_preview->cellWidget(0, static_cast<int>(other)));
            const QSignalBlocker quiet(field);
            field->setCurrentIndex(0);
        }
    }
    m_fields[static_cast<std::size_t>(column)] =
        position >= 0 ? std::optional<int>(position) : std::nullopt;
    // Which rows count as duplicates depends on the fields, so the earlier finding goes, and goes
    // before judge reads it.
    forgetDuplicates();
    rememberFields();
    judge();
}

// The fields kept by rememberFields for these titles, one text for each column: "0", "", "5" gives
// the first column field 0, the second none, the third field 5. Whatever does not fit exactly is
// refused whole rather than used in part, and taskEnded then falls back on the suggested fields.
std::optional<registry::ColumnFields> ImportPage::rememberedFields() const
{
    const QStringList titles = m_survey->header().fields;
    const QStringList kept = m_desk.settings().value(mappingKey(titles)).toStringList();
    // A header not met before has no entry and gives an empty list, which ends here too.
    if (kept.size() != titles.size()) {
        return std::nullopt;
    }
    registry::ColumnFields fields(static_cast<std::size_t>(titles.size()));
    for (qsizetype column = 0; column < kept.size(); ++column) {
        if (kept[column].isEmpty()) {
            continue;
        }
        bool number = false;
        const int position = kept[column].toInt(&number);
        if (!number || position < 0 || position >= kOrganizationFieldCount) {
            return std::nullopt;
        }
        fields[static_cast<std::size_t>(column)] = position;
    }
    // A settings file edited by hand might give a field two columns.
    if (const std::optional<record::FieldsFault> fault = record::fieldsFault(fields, titles.size());
        fault && fault->kind != record::FieldsFault::NoneTaken) {
        return std::nullopt;
    }
    return fields;
}

// Writes an empty text for a column without a field, so that the list stays as long as the header
// and each place in it still means its column.
void ImportPage::rememberFields()
{
    QStringList kept;
    for (const std::optional<int>& field : m_fields) {
        kept << (field ? QString::number(*field) : QString());
    }
    m_desk.settings().setValue(mappingKey(m_survey->header().fields), kept);
    m_desk.settings().sync();
}

// Tells what loading would do under the chosen fields, and allows it only when it would add
// every record: the import is all or nothing, so a row it would refuse is shown, not found out
// after the backup.
void ImportPage::judge()
{
    m_problems->clear();
    if (!m_survey) {
        m_problems->hide();
        m_spaceLineBreaks->hide();
        m_cutLong->hide();
        m_note->clear();
        m_load->setEnabled(false);
        return;
    }
    const qint64 rows = m_survey->rowCount();
    m_count->setText(QStringLiteral("Записей к добавлению: %1").arg(rows));
    const registry::ImportFixUps chosen = fixUps();
    // Only the first kProblemsShown problems come back as text, but count covers them all; the
    // decisions below go by count.
    const registry::ImportSurvey::Problems problems =
        m_survey->problemsUnder(m_fields, kProblemsShown, chosen);
    // A mend is offered where it would take a problem away under the fields chosen, and stays
    // in sight once chosen, so that it can be taken back.
    const auto mends = [&](registry::ImportFixUps with) {
        // Asks for no texts, as only the count matters. With 5 problems now and 2 under the mend,
        // it is offered; with 5 both ways it would help nothing and stays hidden.
        return m_survey->problemsUnder(m_fields, 0, with).count < problems.count;
    };
    registry::ImportFixUps spaced = chosen;
    spaced.lineBreaksAsSpaces = true;
    registry::ImportFixUps cut = chosen;
    cut.cutLongValues = true;
    m_spaceLineBreaks->setVisible(chosen.lineBreaksAsSpaces || mends(spaced));
    m_cutLong->setVisible(chosen.cutLongValues || mends(cut));
    m_problemsTitle->setText(problems.count == 0
                                 ? QStringLiteral("Проблем не найдено.")
                                 : QStringLiteral("Проблемы: %1").arg(problems.count));
    for (const registry::RowProblem& problem : problems.first) {
        m_problems->addItem(QStringLiteral("Строка %1: %2").arg(problem.line).arg(problem.text));
    }
    m_problems->setVisible(problems.count > 0);
    // The list's last line accounts for the rest: of 120 problems with 50 listed, it says 70 more.
    if (problems.count > problems.first.size()) {
        m_problems->addItem(
            QStringLiteral("…и ещё %1").arg(problems.count - problems.first.size()));
    }
    const bool anyField =
        std::any_of(m_fields.begin(), m_fields.end(),
                    [](const std::optional<int>& field) { return field.has_value(); });
    // Field 0 is the name, which each record must have. A column without a field does not compare
    // equal to 0, so only a real choice of that field counts.
    const bool named =
        std::find(m_fields.begin(), m_fields.end(), std::optional<int>(0)) != m_fields.end();
    QString note;
    // The first reason that applies is the one told, from the most basic on: there is no use in
    // speaking of problems in rows before the sheet and the fields are settled. An empty note
    // means that nothing stands in the way.
    if (m_loaded) {
        note = QStringLiteral("Файл загружен. Чтобы загрузить ещё, выберите файл.");
    } else if (m_survey->sheetChoiceNeeded() && m_options.sheet.isEmpty()) {
        note = QStringLiteral("Данные есть на нескольких листах книги: выберите лист.");
    } else if (!anyField) {
        note = QStringLiteral("Выберите поле хотя бы для одного столбца.");
    } else if (!named) {
        note = QStringLiteral("Выберите столбец для поля «%1»: у каждой записи есть название.")
                   .arg(record::fieldTitle(0));
    } else if (problems.count > 0) {
        note = QStringLiteral("Загружаются все записи или ни одной: исправьте строки с проблемами "
                              "в файле и выберите его снова, или не загружайте эти столбцы.");
    } else if (rows == 0) {
        note = QStringLiteral("В файле нет записей под заголовком.");
    }
    // Reached with duplicates found and nothing else against loading: Load stays enabled, and
    // pressing it now means going ahead, with or without the rows listed as the checkbox says.
    if (note.isEmpty() && m_found && m_found->count > 0) {
        m_note->setText(QStringLiteral("Часть строк уже есть в реестре (они перечислены выше). "
                                       "Нажмите «Загрузить» ещё раз, чтобы загрузить записи."));
        m_load->setEnabled(!m_panel->isRunning());
        return;
    }
    m_note->setText(note);
    m_load->setEnabled(note.isEmpty() && !m_panel->isRunning());
}

registry::ImportFixUps ImportPage::fixUps() const
{
    registry::ImportFixUps chosen;
    chosen.lineBreaksAsSpaces = m_spaceLineBreaks->isChecked();
    chosen.cutLongValues = m_cutLong->isChecked();
    return chosen;
}

// Pressed once, it seeks duplicates; pressed again while m_found still holds, it loads. A change
// of field, mend or file in between clears m_found and brings back the search.
void ImportPage::load()
{
    if (!m_survey || m_panel->isRunning()) {
        return;
    }
    // Fields that were suggested and left untouched have not passed through chooseField, so they
    // are remembered here.
    rememberFields();
    if (m_found) {
        startLoading(); // the rows the registry holds were shown: the clerk has chosen
        return;
    }
    // First the rows that are firms the registry holds already, shown before any is added.
    m_seeking = std::make_shared<registry::DuplicateRows>();
    m_task = Task::Seeking;
    // The captures are worked out here, on the interface thread, before the task starts: fixUps
    // and loadOptions read widgets, which the task itself must not do.
    m_panel->start(
        QStringLiteral("Поиск строк, которые уже есть в реестре…"),
        [table = m_desk.tablePath(), path = m_path, fields = m_fields, fixUps = fixUps(),
         options = loadOptions(), seeking = m_seeking](registry::Progress& progress) {
            *seeking = registry::registryDuplicates(table, path, fields, fixUps, kProblemsShown,
                                                    &progress, options);
            return TaskPanel::Outcome{
                QStringLiteral("Строк, которые уже есть в реестре: %1.").arg(seeking->count), {}};
        });
}

void ImportPage::startLoading()
{
    // Read before the task starts, as it comes from a checkbox. With no duplicates found it is
    // false whatever the box says, so the closing message then has no line about skipped rows.
    const bool skip = m_found && m_found->count > 0 && m_skipDuplicates->isChecked();
    m_task = Task::Loading;
    m_panel->start(QStringLiteral("Загрузка записей…"), [table = m_desk.tablePath(), path = m_path,
                                                         fields = m_fields,
                                                         rows = m_survey->rowCount(),
                                                         fixUps = fixUps(), options = loadOptions(),
                                                         skip](registry::Progress& progress) {
        // The backup is made before the first record is added, so it holds the registry as it was;
        // its path is told at the end for anyone who wants to go back to it.
        const registry::BackedUp backedUp = registry::backup(
            table, registry::defaultBackupFolder(table), registry::kDefaultBackupsKept);
        registry::DuplicateRows skipped;
        // Passing skipped is what asks for the duplicates to be left out, and it brings back how
        // many were; a null pointer loads every row.
        const qint64 added = registry::importRecords(table, path, fields, &progress, rows, fixUps,
                                                     skip ? &skipped : nullptr, 0, options);
        QString said = QStringLiteral("Добавлено записей: %1.").arg(added);
        if (skip) {
            said += QStringLiteral(" Пропущено строк, которые уже есть в реестре: %1.")
                        .arg(skipped.count);
        }
        return TaskPanel::Outcome{said + QStringLiteral("\nРезервная копия реестра до загрузки: %1")
                                             .arg(QDir::toNativeSeparators(backedUp.path)),
                                  {}};
    });
}

// Brings the title, list and checkbox in line with m_found, hiding all three when there is no
// finding or it counts no rows.
void ImportPage::showDuplicates()
{
    m_duplicates->clear();
    const bool any = m_found && m_found->count > 0;
    m_duplicatesTitle->setVisible(any);
    m_duplicates->setVisible(any);
    m_skipDuplicates->setVisible(any);
    if (!any) {
        return;
    }
    m_duplicatesTitle->setText(QStringLiteral("Уже есть в реестре: %1").arg(m_found->count));
    for (const registry::DuplicateRow& row : m_found->first) {
        m_duplicates->addItem(QStringLiteral("Строка %1: «%2» — запись %3 «%4», %5")
                                  .arg(row.line)
                                  .arg(row.name)
                                  .arg(row.match.recordNumber)
                                  .arg(row.recordName, duplicateReasonText(row.match)));
    }
    // As with the problems, only the first rows are listed while count covers them all, and the
    // last line gives the difference.
    if (m_found->count > m_found->first.size()) {
        m_duplicates->addItem(
            QStringLiteral("…и ещё %1").arg(m_found->count - m_found->first.size()));
    }
}

// Called whenever the file, the fields or the mends change, so that a finding never outlives what
// it was made from. The next press of Load then searches again instead of loading.
void ImportPage::forgetDuplicates()
{
    m_found.reset();
    m_skipDuplicates->setChecked(true); // what a clerk wants, most of the time
    showDuplicates();
}
